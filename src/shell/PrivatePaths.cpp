#include "shell/PrivatePaths.h"

#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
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

bool lstatOf(const QString& path, struct stat& status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The reason an entry that exists cannot hold this user's private data, or empty.
QString ownerProblem(const struct stat& status, bool folder)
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
    if (writableByOthers(status)) {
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
        if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
            return QStringLiteral("the folder %1 belongs to another user").arg(folder);
        }
        if (writableByOthers(status) && (status.st_mode & S_ISVTX) == 0) {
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
    if (const QString problem = ownerProblem(status, true); !problem.isEmpty()) {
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
    if (const QString problem = ownerProblem(status, false); !problem.isEmpty()) {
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
        if (::stat(QFile::encodeName(entry).constData(), &status) != 0 || writableByOthers(status)) {
            return false;
        }
        if (entry == top || entry == QStringLiteral("/") || !entry.startsWith(top)) {
            return true;
        }
        entry = QFileInfo(entry).path();
    }
}

} // namespace deckwright
