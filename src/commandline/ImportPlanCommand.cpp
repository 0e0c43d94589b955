/*
 * Turns a plan file into the stored plan from the command line. claimThePlan comes first, so that
 * no window holds the plan while the import runs. run then reads and checks the whole file before
 * the store is touched. Next it writes the plan stored so far to a new private backup file beside
 * the store, and only once that backup exists does it replace the stored plan through
 * StoredPlan::replace. Each failure ends the command with a message on err and leaves the store as
 * it was.
 */
#include "commandline/ImportPlanCommand.h"

#include "commandline/Commands.h"
#include "commandline/StoredPlan.h"
#include "plan/PlanFile.h"
#include "shell/FileDescriptor.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace deckwright::ImportPlanCommand {
namespace {

using Commands::fail;

// Loops because write may take only part of the buffer. A write interrupted by a signal is
// retried, and a write of zero bytes is reported as ENOSPC, so the caller finds errno set in every
// failing case.
bool writeAll(int fd, const QByteArray& contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? ENOSPC : errno;
            return false;
        }
        written += n;
    }
    return true;
}

// Writes a file that must not exist yet, private to the user, never through a link someone
// planted under its name. Returns false (errno set) when that is not possible.
bool writeNewPrivateFile(const QString& path, const QByteArray& contents)
{
    // O_EXCL makes an existing name fail with EEXIST, which saveBackup takes as the cue to try the
    // next name. O_NOFOLLOW refuses a link, and mode 0600 keeps the file to its owner.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return false;
    }
    // fsync comes before success is returned, so the backup's contents are on disk before the
    // stored plan is replaced. On any failure the partial file is removed, and errno is kept
    // across unlink so the caller reports the first error.
    if (!writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(path).constData());
        errno = error;
        return false;
    }
    return true;
}

// Saves the plan stored so far under a name not taken yet; the path, or an empty one.
QString saveBackup(const SettingsStore& store, QString* why)
{
    const QByteArray contents = PlanFile::write(StoredPlan::read(store));
    const QString first = backupPath(store.filePath(), QDateTime::currentDateTime());
    for (int number = 1; number < 100; ++number) {
        QString candidate = first;
        if (number > 1) {
            // The number goes before the last three characters, the ".md":
            // plan-before-import-<time>.md, then plan-before-import-<time>-2.md, up to -99. The
            // time is kept to whole seconds, so two imports within one second need the suffix.
            candidate.insert(candidate.size() - 3, QStringLiteral("-%1").arg(number));
        }
        if (writeNewPrivateFile(candidate, contents)) {
            return candidate;
        }
        // Only a taken name leads to the next try; any other error ends the search at once, and
        // the reason goes to why.
        if (errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(candidate, systemError(errno));
            return {};
        }
    }
    *why = QStringLiteral("every backup name beside %1 is taken").arg(store.filePath());
    return {};
}

} // namespace

bool claimThePlan(RunningCopy& runningCopy, const QString& folder, QTextStream& err)
{
    const QString refusal = QStringLiteral("deckwright: the plan is open in a Deckwright window; close that "
                                           "window and import again. The stored plan was not changed.\n");
    // Asked before claiming, with the store's lock, so a window that is already open is refused
    // before any claim is made.
    if (RunningCopy::isRunning(folder, runningCopy.storeLock())) {
        err << refusal;
        return false;
    }
    // Only a first claim lets the import go on. A claim that was handed over to a window, or that
    // got no answer, falls through to the same refusal as an open window.
    switch (runningCopy.claim()) {
    case RunningCopy::Claim::First:
        return true;
    case RunningCopy::Claim::Unchecked:
        // Importing anyway could let an open window write its old plan over the imported one.
        err << "deckwright: no private folder for the one-copy check was found, so an open window "
               "cannot be ruled out; nothing was imported. Make sure that $XDG_RUNTIME_DIR, or else "
               "~/.cache, is yours and closed to other users.\n";
        return false;
    case RunningCopy::Claim::HandedOver:
    case RunningCopy::Claim::NoAnswer:
        break;
    }
    err << refusal;
    return false;
}

QString backupPath(const QString& storeFile, const QDateTime& when)
{
    return QFileInfo(storeFile).absoluteDir().filePath(
        QStringLiteral("plan-before-import-%1.md").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

int run(SettingsStore& store, const QString& source, QIODevice& standardInput, QTextStream& out,
        QTextStream& err)
{
    QFile file(source);
    // Standard input needs no opening, so "-" goes straight on to reading, and file stays
    // unopened.
    if (source != QStringLiteral("-") && !file.open(QIODevice::ReadOnly)) {
        return fail(err, QStringLiteral("%1 could not be read: %2").arg(source, file.errorString()));
    }
    Plan plan;
    try {
        QList<PlanFileWarning> warnings;
        // The whole file is parsed before the store is touched, so a PlanFileError leaves both the
        // store and the backups untouched. Warnings are told but do not stop the import.
        plan = PlanFile::read(source == QStringLiteral("-") ? standardInput : file, &warnings);
        Commands::tellWarnings(warnings, Commands::stdioName(source), err);
    } catch (const PlanFileError& error) {
        return fail(err, error.message(Commands::stdioName(source)) +
                             QStringLiteral("\nThe stored plan was not changed."));
    }
    try {
        QString why;
        // saveBackup reads the store, so a StoreError from it also lands in the catch below,
        // before anything is replaced.
        const QString backup = saveBackup(store, &why);
        if (backup.isEmpty()) {
            return fail(
                err, QStringLiteral("the plan stored so far could not be saved, so it was not replaced: %1")
                         .arg(why));
        }
        out << "The plan stored so far was saved to " << backup << '\n';
        // Flushed before the replacement, so the backup's path is shown even when replace then
        // fails.
        out.flush();
        StoredPlan::replace(store, plan);
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the stored plan in %1 was not changed: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    // plan.statements.size() counts the sections whose statement the file held.
    out << "The plan from " << Commands::stdioName(source) << " is now the stored plan ("
        << plan.statements.size() << " of 16 sections written).\n";
    out.flush();
    return 0;
}

} // namespace deckwright::ImportPlanCommand
