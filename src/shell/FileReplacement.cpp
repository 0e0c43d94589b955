/*
 * Swaps new bytes in by rename: begin checks the name and exclusively creates a hidden, randomly
 * named sibling in the destination's folder, write appends to it, and commit sets its mode, syncs
 * it and renames it over the name. Every call goes through the folder descriptor with the *at
 * functions, and isStillOurs compares the device and inode recorded in begin before any unlink or
 * rename. Once m_error is set, write and commit refuse.
 */
#include "shell/FileReplacement.h"

#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright {
namespace {

// Shared by every FileReplacement in the process; setWriteFunction swaps it.
FileReplacement::WriteFunction writeBytes = ::write;

// Holds off Ctrl+C and termination while a file is being put in place, so that an interruption
// leaves the old file or the new one and never the partial file beside it; a signal that came
// meanwhile takes effect when the file is in place.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    // Restores the saved mask, so the inner hold of commit inside replace leaves signals held
    // until the outer one ends; a held signal arrives then.
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before;
};

} // namespace

FileReplacement::FileReplacement(const QString& path, Policy policy)
{
    const QFileInfo info(path);
    m_folderPath = info.absolutePath();
    m_name = QFile::encodeName(info.fileName());
    m_folder.reset(::open(QFile::encodeName(m_folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.get() < 0) {
        fail(errno);
        return;
    }
    begin(policy);
}

FileReplacement::FileReplacement(int folder, const QString& folderPath, const QString& name, Policy policy)
    : m_folderPath(folderPath), m_name(QFile::encodeName(name))
{
    // A duplicate, so the caller still closes its own descriptor.
    m_folder.reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (m_folder.get() < 0) {
        fail(errno);
        return;
    }
    begin(policy);
}

FileReplacement::~FileReplacement()
{
    // After a commit m_file is -1, so the renamed file is never unlinked.
    if (m_file.get() >= 0 && isStillOurs()) {
        ::unlinkat(m_folder.get(), m_partName.constData(), 0);
    }
}

void FileReplacement::begin(Policy policy)
{
    m_mode = policy.mode;
    // A slash would let openat leave the folder; "." and ".." name folders.
    if (m_name.isEmpty() || m_name == "." || m_name == ".." || m_name.contains('/')) {
        m_error = QStringLiteral("it names no file");
        return;
    }
    struct stat existing = {};
    // A missing name passes; under ReplaceName nothing is looked at.
    if (policy.atLink == AtLink::Refuse &&
        ::fstatat(m_folder.get(), m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(existing.st_mode)) {
            m_error =
                QStringLiteral("it is a symbolic link (to %1); Deckwright writes only the file named, "
                               "so give the path of the file itself")
                    .arg(QFileInfo(QDir(m_folderPath).filePath(QFile::decodeName(m_name))).symLinkTarget());
            return;
        }
        if (!S_ISREG(existing.st_mode)) {
            m_error = QStringLiteral("it is not a plain file");
            return;
        }
    }
    // O_EXCL and O_NOFOLLOW: a name that exists already, a planted link included, is never used.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "deck.pptx" this gives ".deck.pptx." followed by a random number in base 36.
        m_partName = "." + m_name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        m_file.reset(::openat(m_folder.get(), m_partName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Only a name clash is retried, at most 100 times.
        if (m_file.get() >= 0 || errno != EEXIST) {
            break;
        }
    }
    struct stat status = {};
    if (m_file.get() < 0 || ::fstat(m_file.get(), &status) != 0) {
        fail(errno);
        return;
    }
    // These identify the sibling even if its name is later taken over.
    m_device = status.st_dev;
    m_inode = status.st_ino;
}

bool FileReplacement::fail(int error)
{
    if (m_file.get() >= 0 && isStillOurs()) {
        ::unlinkat(m_folder.get(), m_partName.constData(), 0);
    }
    m_file.reset();
    if (m_error.isEmpty()) {
        m_error = systemError(error);
    }
    return false;
}

bool FileReplacement::write(QByteArrayView bytes)
{
    if (failed() || m_file.get() < 0) {
        return false;
    }
    for (qsizetype done = 0; done < bytes.size();) {
        // A partial write advances done: of 10 bytes, a call taking 4 leaves 6 for the next call,
        // starting at offset 4.
        const ssize_t written = writeBytes(m_file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return fail(errno);
        }
        // A device that takes nothing will take nothing the next time either.
        if (written == 0) {
            return fail(ENOSPC);
        }
        done += written;
    }
    return true;
}

bool FileReplacement::commit()
{
    if (failed() || m_file.get() < 0) {
        return false;
    }
    const SignalsHeld held;
    // The mode goes on before the rename, so the name never appears with the sibling's creation
    // mode; fsync makes the bytes durable before the name points to them.
    if (::fchmod(m_file.get(), finalMode()) != 0 || ::fsync(m_file.get()) != 0) {
        return fail(errno);
    }
    // In a folder where others may rename entries, what they swap in under the fresh file's name
    // is never renamed over the destination.
    if (!isStillOurs()) {
        m_error = QStringLiteral("someone else replaced the file it was being written to");
        m_file.reset();
        return false;
    }
    if (m_file.close() != 0 ||
        ::renameat(m_folder.get(), m_partName.constData(), m_folder.get(), m_name.constData()) != 0) {
        // Saved before unlinkat can change errno; the destination is unchanged.
        const int error = errno;
        ::unlinkat(m_folder.get(), m_partName.constData(), 0);
        m_error = systemError(error);
        return false;
    }
    ::fsync(m_folder.get());
    return true;
}

QString FileReplacement::replace(const QString& path, const QByteArray& contents, Policy policy)
{
    const SignalsHeld held;
    FileReplacement file(path, policy);
    // commit runs only after a full write; error() then holds the first failure's reason, or is
    // empty.
    file.write(contents) && file.commit();
    return file.error();
}

void FileReplacement::setWriteFunction(WriteFunction write)
{
    writeBytes = write ? write : ::write;
}

bool FileReplacement::isStillOurs() const
{
    struct stat status = {};
    // With links not followed, a link planted under the sibling's name has its own inode and fails
    // the match.
    return ::fstatat(m_folder.get(), m_partName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           status.st_dev == m_device && status.st_ino == m_inode;
}

mode_t FileReplacement::finalMode() const
{
    struct stat status = {};
    if (m_mode == Mode::Private) {
        return 0600;
    }
    // 07777 keeps the permission, setuid, setgid and sticky bits of a plain file; a link or any
    // other kind falls through.
    if (::fstatat(m_folder.get(), m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
        return status.st_mode & 07777;
    }
    // Reading the umask means setting it, so it is set to 0 and straight back; umask 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace deckwright
