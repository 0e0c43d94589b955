#include "commandline/PlanCommands.h"

#include "commandline/StoredPlan.h"
#include "plan/PlanFile.h"
#include "shell/SettingsStore.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace deckwright::PlanCommands {
namespace {

QString stdioName(const QString& path)
{
    return path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
}

// Writes a file that must not exist yet, private to the user, never through a link someone
// planted under its name. Returns false (errno set) when that is not possible.
bool writeNewPrivateFile(const QString& path, const QByteArray& contents)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            errno = error;
            return false;
        }
        written += n;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Saves the plan stored so far under a name not taken yet; the path, or an empty one.
QString saveBackup(const SettingsStore& store, QString* why)
{
    const QByteArray contents = PlanFile::write(StoredPlan::read(store));
    const QString first = backupPath(store.filePath(), QDateTime::currentDateTime());
    for (int number = 1; number < 100; ++number) {
        QString candidate = first;
        if (number > 1) {
            candidate.insert(candidate.size() - 3, QStringLiteral("-%1").arg(number));
        }
        if (writeNewPrivateFile(candidate, contents)) {
            return candidate;
        }
        if (errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(candidate, systemError(errno));
            return {};
        }
    }
    *why = QStringLiteral("every backup name beside %1 is taken").arg(store.filePath());
    return {};
}

} // namespace

int fail(QTextStream& err, const QString& message)
{
    err << "deckwright: " << message << '\n';
    err.flush();
    return kExitFailure;
}

QString backupPath(const QString& storeFile, const QDateTime& when)
{
    return QFileInfo(storeFile).absoluteDir().filePath(
        QStringLiteral("plan-before-import-%1.md").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

int exportPlan(const SettingsStore& store, const QString& destination, QIODevice& standardOutput,
               QTextStream& err)
{
    QByteArray contents;
    try {
        contents = PlanFile::write(StoredPlan::read(store));
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the plan could not be read from %1: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    if (destination == QStringLiteral("-")) {
        if (standardOutput.write(contents) != contents.size()) {
            return fail(err, QStringLiteral("the plan could not be written to standard output: %1")
                                 .arg(standardOutput.errorString()));
        }
        return 0;
    }
    // Written under another name and renamed when complete, so an earlier plan file of that name
    // is never left half-overwritten by a full disk or an interruption.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        return fail(
            err,
            QStringLiteral("the plan could not be written to %1: %2").arg(destination, file.errorString()));
    }
    return 0;
}

int importPlan(SettingsStore& store, const QString& source, QIODevice& standardInput, QTextStream& out,
               QTextStream& err)
{
    QByteArray contents;
    if (source == QStringLiteral("-")) {
        contents = standardInput.readAll();
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(err, QStringLiteral("%1 could not be read: %2").arg(source, file.errorString()));
        }
        contents = file.readAll();
    }
    Plan plan;
    try {
        plan = PlanFile::read(contents);
    } catch (const PlanFileError& error) {
        return fail(err, QStringLiteral("%1:%2: %3\nThe stored plan was not changed.")
                             .arg(stdioName(source))
                             .arg(error.line())
                             .arg(error.reason()));
    }
    try {
        QString why;
        const QString backup = saveBackup(store, &why);
        if (backup.isEmpty()) {
            return fail(
                err, QStringLiteral("the plan stored so far could not be saved, so it was not replaced: %1")
                         .arg(why));
        }
        out << "The plan stored so far was saved to " << backup << '\n';
        out.flush();
        StoredPlan::replace(store, plan);
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the stored plan in %1 was not changed: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    out << "The plan from " << stdioName(source) << " is now the stored plan (" << plan.statements.size()
        << " of 16 sections written).\n";
    out.flush();
    return 0;
}

} // namespace deckwright::PlanCommands
