#pragma once

#include "shell/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

namespace deckwright {

// Replaces a file whole: the new bytes go to a fresh file of our own in the destination's folder,
// which is synced and renamed over the destination's name only when complete, so the name holds
// the old file or the new one and never a part. Everything happens relative to the folder's
// descriptor and on names only, so nothing is ever written through a link. The fresh file is
// removed on every failure and whenever the object goes uncommitted.
//
// The caller says what a link found under the name means and which mode the new file gets. A
// short write, or a write that writes nothing, is an error rather than a reason to try again.
class FileReplacement
{
public:
    enum class AtLink {
        // A link under the name is refused (so is anything else but a plain file): the user
        // named this file and may not know where the link leads.
        Refuse,
        // Whatever stands under the name is replaced as a name; nothing behind a link is touched.
        ReplaceName,
    };
    enum class Mode {
        // An earlier plain file's mode, so a file its owner made private stays private; a new
        // one gets the usual mode of the user's new files.
        KeepOld,
        // Only the user may read or write it (0600).
        Private,
    };
    struct Policy
    {
        AtLink atLink;
        Mode mode;
    };

    // Makes the fresh file beside `path`. Throws nothing: error() says why that failed.
    FileReplacement(const QString& path, Policy policy);
    // The same in a folder the caller holds open; `folderPath` is only for messages.
    FileReplacement(int folder, const QString& folderPath, const QString& name, Policy policy);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Empty while all is well; otherwise why the file was not or cannot be replaced.
    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

    // Appends to the fresh file. False, with error() set, when not all of it was written.
    bool write(QByteArrayView bytes);
    // Gives the fresh file its mode, syncs it, and renames it over the destination with Ctrl+C
    // and termination held, then syncs the folder so the rename survives a power cut. False,
    // with error() set and the fresh file removed, when the destination was left as it was.
    bool commit();

    // Writes `contents` whole under `path` with signals held throughout, so an interruption
    // leaves no part behind. Returns an empty text, or why nothing was written.
    static QString replace(const QString& path, const QByteArray& contents, Policy policy);

    // The write(2) used for the fresh file's bytes; a test puts one here that writes less.
    using WriteFunction = ssize_t (*)(int, const void*, size_t);
    static void setWriteFunction(WriteFunction write);

private:
    void begin(Policy policy);
    bool fail(int error);
    bool isStillOurs() const;
    mode_t finalMode() const;

    QString m_folderPath;
    QByteArray m_name;
    QByteArray m_partName;
    FileDescriptor m_folder;
    FileDescriptor m_file;
    Mode m_mode = Mode::Private;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_error;
};

} // namespace deckwright
