#include "shell/PrivatePaths.h"

#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/acl.h>
#include <unistd.h>
#include <vector>

namespace deckwright {
namespace {

bool isPrivateGroupOf(uid_t uid, gid_t gid)
{
    std::vector<char> userBuffer(16384);
    passwd user = {};
    passwd* foundUser = nullptr;
    if (::getpwuid_r(uid, &user, userBuffer.data(), userBuffer.size(), &foundUser) != 0 || !foundUser ||
        user.pw_gid != gid) {
        return false;
    }
    std::vector<char> groupBuffer(65536);
    group entry = {};
    group* foundGroup = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 || !foundGroup ||
        std::strcmp(entry.gr_name, user.pw_name) != 0) {
        return false;
    }
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) {
            return false;
        }
    }
    return true;
}

// Whether a write permission in the entry's access control list lets someone besides its owner
// write: a named user, or a group other than the owner's private one, each as far as the list's
// mask allows.
bool aclLetsOthersWrite(const QString& path, const struct stat& status)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::acl_extended_file(encoded.constData()) <= 0) {
        return false; // the mode bits say it all
    }
    const std::unique_ptr<void, int (*)(void*)> acl(::acl_get_file(encoded.constData(), ACL_TYPE_ACCESS),
                                                    ::acl_free);
    if (!acl) {
        return true; // an extended list that cannot be read is not known to be closed
    }
    bool maskAllowsWrite = true;
    std::vector<acl_entry_t> writers;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(static_cast<acl_t>(acl.get()), which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) {
            return true;
        }
        const bool writes = ::acl_get_perm(permissions, ACL_WRITE) == 1;
        if (tag == ACL_MASK) {
            maskAllowsWrite = writes;
        } else if (writes && (tag == ACL_USER || tag == ACL_GROUP || tag == ACL_GROUP_OBJ)) {
            writers.push_back(entry);
        }
    }
    if (!maskAllowsWrite) {
        return false;
    }
    for (const acl_entry_t writer : writers) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        ::acl_get_tag_type(writer, &tag);
        if (tag == ACL_GROUP_OBJ) {
            if (!isPrivateGroupOf(status.st_uid, status.st_gid)) {
                return true;
            }
            continue;
        }
        void* qualifier = ::acl_get_qualifier(writer);
        if (!qualifier) {
            return true;
        }
        const bool other = tag == ACL_USER
                               ? *static_cast<uid_t*>(qualifier) != status.st_uid
                               : !isPrivateGroupOf(status.st_uid, *static_cast<gid_t*>(qualifier));
        ::acl_free(qualifier);
        if (other) {
            return true;
        }
    }
    return false;
}

// The uid that the kernel shows for owners a user namespace does not map, and whether this
// process runs in such a namespace (the initial one maps every uid to itself).
bool inUserNamespace()
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly)) {
        return false;
    }
    return map.readAll().simplified() != "0 0 4294967295";
}

uid_t overflowUid()
{
    QFile file(QStringLiteral("/proc/sys/kernel/overflowuid"));
    bool ok = false;
    const uint uid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toUInt(&ok) : 0;
    return ok ? uid_t(uid) : uid_t(65534);
}

bool lstatOf(const QString& path, struct stat& status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The reason an entry that exists cannot hold this user's private data, or empty.
QString ownerProblem(const QString& path, const struct stat& status, bool folder)
{
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("is a link");
    }
    if (folder && !S_ISDIR(status.st_mode)) {
        return QStringLiteral("is not a folder");
    }
    if (!folder && !S_ISREG(status.st_mode)) {
        return QStringLiteral("is not a plain file");
    }
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("belongs to another user");
    }
    if (writableByOthers(path, status)) {
        return QStringLiteral("can be changed by other users");
    }
    return {};
}

UnsafePathError refusal(const QString& path, bool folder, const QString& reason)
{
    return UnsafePathError(
        QStringLiteral("The %1 %2 %3, so Deckwright does not use it.")
            .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), path, reason));
}

// Takes every permission of others from an entry of ours, so that nothing of the user's plan
// can be read by anyone else from then on. The owner's own bits stay: a file the user made
// read-only stays read-only.
void tighten(const QString& path, const struct stat& status)
{
    const mode_t mode = status.st_mode & S_IRWXU;
    if ((status.st_mode & 07777) == mode) {
        return;
    }
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0) {
        // Only reading is left open here (anything others may write was refused before), so
        // the path is still the user's own. A file that cannot be changed at all, on a
        // read-only mount or marked immutable, must still give the user their plan back.
        const int error = errno;
        qWarning("%s",
                 qPrintable(QStringLiteral("%1 is readable by other users and could not be closed (%2).")
                                .arg(path, systemError(error))));
    }
}

} // namespace

bool writableByOthers(const struct stat& status)
{
    if ((status.st_mode & S_IWOTH) != 0) {
        return true;
    }
    return (status.st_mode & S_IWGRP) != 0 && !isPrivateGroupOf(status.st_uid, status.st_gid);
}

bool writableByOthers(const QString& path, const struct stat& status)
{
    return writableByOthers(status) || aclLetsOthersWrite(path, status);
}

bool ownedByRoot(uid_t owner)
{
    // Read afresh each time: it is asked only about owners that are neither root nor this user.
    return owner == 0 || (owner == overflowUid() && inUserNamespace());
}

QString followOwnLinks(const QString& path)
{
    QStringList pending = (QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path)
                              .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved; // empty for the root
    for (int links = 0; !pending.isEmpty();) {
        const QString part = pending.takeFirst();
        if (part == QStringLiteral(".")) {
            continue;
        }
        if (part == QStringLiteral("..")) {
            resolved.truncate(std::max<qsizetype>(0, resolved.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + part;
        struct stat status = {};
        if (!lstatOf(next, status) || !S_ISLNK(status.st_mode)) {
            resolved = next; // missing parts are made or reported later by whoever needs them
            continue;
        }
        const QString holder = resolved.isEmpty() ? QStringLiteral("/") : resolved;
        struct stat holderStatus = {};
        QString problem;
        if (++links > 40) {
            problem = QStringLiteral("leads through too many links");
        } else if (status.st_uid != ::geteuid() && !ownedByRoot(status.st_uid)) {
            problem = QStringLiteral("is a link that belongs to another user");
        } else if (!lstatOf(holder, holderStatus) || writableByOthers(holder, holderStatus)) {
            problem = QStringLiteral("is a link in the folder %1, which other users can change").arg(holder);
        }
        if (!problem.isEmpty()) {
            throw refusal(next, true, problem);
        }
        QByteArray buffer(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(next).constData(), buffer.data(), buffer.size());
        if (length <= 0 || length >= buffer.size()) {
            throw refusal(next, true, QStringLiteral("is a link that cannot be read"));
        }
        const QString written = QFile::decodeName(buffer.left(length));
        if (written.startsWith(QLatin1Char('/'))) {
            resolved.clear();
        }
        pending = written.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

bool isPrivateEntry(const struct stat& status, mode_t type)
{
    return (status.st_mode & S_IFMT) == type && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

QString ancestorProblem(const QString& path)
{
    // Links on the way are resolved first, so the folders checked are those the system walks.
    QString existing = QFileInfo(QDir::cleanPath(QDir(path).absolutePath())).path();
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        existing = QFileInfo(existing).path();
    }
    QString folder = QFileInfo(existing).canonicalFilePath();
    if (folder.isEmpty()) {
        return QStringLiteral("the folder %1 cannot be examined").arg(existing);
    }
    for (;;) {
        struct stat status = {};
        if (!lstatOf(folder, status)) {
            return QStringLiteral("the folder %1 cannot be examined").arg(folder);
        }
        if (status.st_uid != ::geteuid() && !ownedByRoot(status.st_uid)) {
            return QStringLiteral("the folder %1 belongs to another user").arg(folder);
        }
        if (writableByOthers(folder, status) && (status.st_mode & S_ISVTX) == 0) {
            return QStringLiteral("other users may rename what is in the folder %1").arg(folder);
        }
        if (folder == QStringLiteral("/")) {
            return {};
        }
        folder = QFileInfo(folder).path();
    }
}

void makePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (const QString problem = ancestorProblem(path); !problem.isEmpty()) {
        throw refusal(path, true, QStringLiteral("is not safe from other users: %1").arg(problem));
    }
    // Missing folders on the way are made private too, as a first start makes ~/.config.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString& part : parts) {
        made += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            throw UnsafePathError(
                QStringLiteral("The folder %1 could not be created: %2.").arg(made, systemError(error)));
        }
    }
    struct stat status = {};
    if (!lstatOf(path, status)) {
        const int error = errno;
        throw UnsafePathError(
            QStringLiteral("The folder %1 cannot be examined: %2.").arg(path, systemError(error)));
    }
    if (const QString problem = ownerProblem(path, status, true); !problem.isEmpty()) {
        throw refusal(path, true, problem);
    }
    tighten(path, status);
}

void makePrivateFileIfPresent(const QString& file)
{
    struct stat status = {};
    if (!lstatOf(file, status)) {
        if (errno == ENOENT) {
            return;
        }
        const int error = errno;
        throw UnsafePathError(
            QStringLiteral("The file %1 cannot be examined: %2.").arg(file, systemError(error)));
    }
    if (const QString problem = ownerProblem(file, status, false); !problem.isEmpty()) {
        throw refusal(file, false, problem);
    }
    tighten(file, status);
}

bool trustedSideFile(const QString& path, const QString& programFolder)
{
    const QString top = QDir::cleanPath(QDir(programFolder).absolutePath());
    QString entry = QDir::cleanPath(QDir(path).absolutePath());
    for (;;) {
        struct stat status = {};
        if (::stat(QFile::encodeName(entry).constData(), &status) != 0 || writableByOthers(entry, status)) {
            return false;
        }
        if (entry == top || entry == QStringLiteral("/") || !entry.startsWith(top)) {
            return true;
        }
        entry = QFileInfo(entry).path();
    }
}

} // namespace deckwright
