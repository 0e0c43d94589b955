#include "generator/WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright::LessonPlan {
namespace {

const QString kTemplateBaseName = QStringLiteral("marketing_plan");
const QString kWorkingCopyBaseName = QStringLiteral("marketing_plan_temp");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes out of scope, so every early throw below leaks nothing.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the result: a failed close can mean lost writes.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Creates a file of our own beside the destination that nobody else has touched: O_EXCL and
// O_NOFOLLOW refuse any name that already exists, a planted link included.
int createFreshFile(int folderFd, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QByteArrayLiteral(".") + QFile::encodeName(kWorkingCopyBaseName) +
               QByteArrayLiteral(".part.") + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd =
            ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString templatePath(const QString& programFolder)
{
    const QDir folder(programFolder);
    const QString current = folder.filePath(kTemplateBaseName + QStringLiteral(".pptx"));
    const QString legacy = folder.filePath(kTemplateBaseName + QStringLiteral(".ppt"));
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy)) {
        return legacy;
    }
    return current;
}

QString workingCopyFileName(const QString& templatePath)
{
    return kWorkingCopyBaseName + QLatin1Char('.') + QFileInfo(templatePath).suffix();
}

QString temporaryFolder(const QProcessEnvironment& environment)
{
    const QString temp = environment.value(QStringLiteral("TEMP"));
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString privateFolder(const QString& temporaryFolder)
{
    const QString folder =
        QDir(temporaryFolder)
            .filePath(QStringLiteral("deckwright-%1").arg(static_cast<qulonglong>(::geteuid())));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        throw WorkingCopyError(
            QStringLiteral("The folder for the working copy, %1, could not be created: %2.")
                .arg(folder, systemError(error)));
    }
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0) {
        const int error = errno;
        throw WorkingCopyError(
            QStringLiteral("The folder for the working copy, %1, could not be examined: %2.")
                .arg(folder, systemError(error)));
    }
    const auto refuse = [&folder](const QString& reason) {
        return WorkingCopyError(
            QStringLiteral(
                "The folder for the working copy, %1, %2, so Deckwright does not use it. Remove it "
                "and try again.")
                .arg(folder, reason));
    };
    if (S_ISLNK(status.st_mode)) {
        throw refuse(QStringLiteral("is a link"));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw refuse(QStringLiteral("is not a folder"));
    }
    if (status.st_uid != ::geteuid()) {
        throw refuse(QStringLiteral("belongs to another user"));
    }
    if ((status.st_mode & 077) != 0) {
        throw refuse(QStringLiteral("is open to other users"));
    }
    return folder;
}

void replaceWithCopy(const QString& templatePath, const QString& destination)
{
    const QFileInfo target(destination);
    const QByteArray folderPath = QFile::encodeName(target.path());
    const QByteArray targetName = QFile::encodeName(target.fileName());

    FileDescriptor source(::open(QFile::encodeName(templatePath).constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        const int error = errno;
        throw WorkingCopyError(
            QStringLiteral("The template %1 could not be read: %2.").arg(templatePath, systemError(error)));
    }
    FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        const int error = errno;
        throw WorkingCopyError(
            QStringLiteral("The folder %1 could not be opened: %2.").arg(target.path(), systemError(error)));
    }

    QByteArray partName;
    FileDescriptor part(createFreshFile(folder.get(), partName));
    if (part.get() < 0) {
        const int error = errno;
        throw WorkingCopyError(QStringLiteral("The working copy could not be created in %1: %2.")
                                   .arg(target.path(), systemError(error)));
    }
    const auto fail = [&](const QString& what, int error) {
        ::unlinkat(folder.get(), partName.constData(), 0);
        return WorkingCopyError(QStringLiteral("%1: %2.").arg(what, systemError(error)));
    };

    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            throw fail(QStringLiteral("The template %1 could not be read").arg(templatePath), error);
        }
        if (!writeAll(part.get(), buffer, got)) {
            const int error = errno;
            throw fail(QStringLiteral("The working copy %1 could not be written").arg(destination), error);
        }
    }
    if (part.close() != 0) {
        const int error = errno;
        throw fail(QStringLiteral("The working copy %1 could not be written").arg(destination), error);
    }
    // rename replaces the name itself: whatever stood at destination, a link included, is
    // swapped out whole and nothing behind it is touched.
    if (::renameat(folder.get(), partName.constData(), folder.get(), targetName.constData()) != 0) {
        const int error = errno;
        throw fail(QStringLiteral("The working copy %1 could not be put in place").arg(destination), error);
    }
}

} // namespace deckwright::LessonPlan
