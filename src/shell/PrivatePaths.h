#pragma once

#include <QString>
#include <stdexcept>
#include <sys/stat.h>

namespace deckwright {

// A place that cannot be trusted with the user's files; what() names it and says why, in words
// a user can act on (UTF-8).
class UnsafePathError : public std::runtime_error
{
public:
    explicit UnsafePathError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// Whether someone besides the owner may change the entry: write permission for all, or for a
// group that is not the owner's own private group. A private group (same name as its only
// user, who has it as primary group) is what a umask of 002 gives every file of a user on
// many systems, and opens nothing to anyone else.
bool writableByOthers(const struct stat& status);
// The same for the entry at path, which status describes, and also true when its access control
// list lets another user or a shared group write: with such a list the group bits are only the
// list's mask, so they say nothing about who else may write.
bool writableByOthers(const QString& path, const struct stat& status);

// Whether an owner stands for root: root itself, or, inside a user namespace (a rootless
// container, a sandbox), the overflow user that every unmapped owner shows as, root among them.
bool ownedByRoot(uid_t owner);

// path with the links on its way followed, as long as each of them is this user's or root's and
// sits in a folder nobody else may change; what is missing at the end is kept as written. So a
// configuration folder that a dotfile manager links elsewhere, or a home under a linked /home,
// is found, while a link someone else planted or could replace is refused: UnsafePathError.
QString followOwnLinks(const QString& path);

// Whether an entry, as lstat or fstat saw it, is of the given type (S_IFDIR, S_IFREG), belongs
// to this user and is closed to everyone else.
bool isPrivateEntry(const struct stat& status, mode_t type);

// Why a folder that holds the entry at path lets someone else swap it: some folder on the way
// from the root belongs to a user other than this one or root, or others may rename entries
// in it (writable by others and not sticky). Empty when every folder on the way is safe.
QString ancestorProblem(const QString& path);

// Makes folder private to this user: created with mode 0700 when missing (missing parents
// too), an existing one of ours closed to others (0700 at most). Throws UnsafePathError, touching nothing,
// when it is a link or no folder, belongs to someone else, may be changed by others, or sits
// where someone else could swap it.
void makePrivateFolder(const QString& folder);

// Closes an existing file of ours to others (0600 at most), or checks that it is missing. Throws
// UnsafePathError when the entry is a link, no plain file, someone else's, or may be changed
// by others; those stay as they are.
void makePrivateFileIfPresent(const QString& file);

// Whether an optional file beside the program (cursor, skin, splash picture) may be used: it
// and every folder from it up to programFolder can be changed only by their owner or root, so
// nobody else can have put it there.
bool trustedSideFile(const QString& path, const QString& programFolder);

} // namespace deckwright
