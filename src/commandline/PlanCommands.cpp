/*
 * Moves the plan between the settings store and plan files for the command line. readPlan feeds
 * commands that only need a plan to work on. exportPlan serializes the stored plan to standard
 * output or to a file that is replaced as a whole. importPlan reads a plan file completely, saves
 * the plan stored so far to a new private backup beside the store, and only then replaces the
 * stored plan. Every failure goes through fail, which prints a prefixed message and yields
 * kExitFailure.
 */
#include "commandline/PlanCommands.h"

#include "commandline/StoredPlan.h"
#include "plan/PlanFile.h"
#include "shell/FileDescriptor.h"
#include "shell/FileReplacement.h"
#include "shell/SettingsStore.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright::PlanCommands {
namespace {

// Names "-" in messages as standard input and leaves other paths as given.
QString stdioName(const QString& path)
{
    return path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
}

// Loops because write may take only part of the buffer. An interruption by a signal is retried,
// and a zero-byte write becomes ENOSPC so that errno explains every false.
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
    // O_EXCL fails with EEXIST on a name that is taken, which drives saveBackup's numbering.
    // O_NOFOLLOW refuses a link in place of the file, and 0600 limits it to the owner.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return false;
    }
    // The data is synced before success is returned. A failed write, sync or close removes the
    // partial file, with errno saved across unlink so the first cause is reported.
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
            // Inserted before ".md": plan-before-import-<time>.md, then
            // plan-before-import-<time>-2.md, up to -99. The time is to the second, so imports
            // within one second get suffixes.
            candidate.insert(candidate.size() - 3, QStringLiteral("-%1").arg(number));
        }
        if (writeNewPrivateFile(candidate, contents)) {
            return candidate;
        }
        // Any error but a taken name stops at once, with the candidate and the system's reason in
        // why.
        if (errno != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(candidate, systemError(errno));
            return {};
        }
    }
    *why = QStringLiteral("every backup name beside %1 is taken").arg(store.filePath());
    return {};
}

} // namespace

// Flushed, so the message is out before the caller ends the program with the returned status.
int fail(QTextStream& err, const QString& message)
{
    err << "deckwright: " << message << '\n';
    err.flush();
    return kExitFailure;
}

std::optional<Plan> readPlan(const SettingsStore& store, const QString& planFile, QTextStream& err)
{
    // An empty name means the stored plan. Any other name, "-" included, is opened as a file of
    // that name.
    if (planFile.isEmpty()) {
        try {
            return StoredPlan::read(store);
        } catch (const StoreError& error) {
            fail(err, QStringLiteral("the plan could not be read from %1: %2")
                          .arg(store.filePath(), QString::fromUtf8(error.what())));
            return std::nullopt;
        }
    }
    QFile file(planFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(err, QStringLiteral("%1 could not be read: %2").arg(planFile, file.errorString()));
        return std::nullopt;
    }
    try {
        return PlanFile::read(file);
    } catch (const PlanFileError& error) {
        // The message is built with planFile, so it names the file the fault was found in.
        fail(err, error.message(planFile));
        return std::nullopt;
    }
}

QString backupPath(const QString& storeFile, const QDateTime& when)
{
    // absoluteDir puts the backup in the store's folder even when the store path is relative.
    return QFileInfo(storeFile).absoluteDir().filePath(
        QStringLiteral("plan-before-import-%1.md").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

int exportPlan(const SettingsStore& store, const QString& destination, QIODevice& standardOutput,
               QTextStream& err)
{
    // The plan in the damaged file is out of reach, and the empty store in its place is not the
    // user's plan: a backup made from it would look like a backup and hold nothing.
    if (!store.movedAsideTo().isEmpty()) {
        return fail(err, QStringLiteral("the stored plan could not be read, so nothing was written: the "
                                        "damaged store was moved aside to %1")
                             .arg(store.movedAsideTo()));
    }
    QByteArray contents;
    try {
        contents = PlanFile::write(StoredPlan::read(store));
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the plan could not be read from %1: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    if (destination == QStringLiteral("-")) {
        // A short count is a failure, so a closed pipe or a full disk is reported rather than
        // leaving a cut-off plan unremarked.
        if (standardOutput.write(contents) != contents.size()) {
            return fail(err, QStringLiteral("the plan could not be written to standard output: %1")
                                 .arg(standardOutput.errorString()));
        }
        return 0;
    }
    // A link under the name is refused rather than followed: it could lead into another user's
    // folder, or onto a file the user never named.
    constexpr FileReplacement::Policy policy{FileReplacement::AtLink::Refuse, FileReplacement::Mode::KeepOld};
    // replace returns an empty string on success, and the reason otherwise.
    if (const QString why = FileReplacement::replace(destination, contents, policy); !why.isEmpty()) {
        return fail(err, QStringLiteral("the plan could not be written to %1: %2").arg(destination, why));
    }
    return 0;
}

int importPlan(SettingsStore& store, const QString& source, QIODevice& standardInput, QTextStream& out,
               QTextStream& err)
{
    QFile file(source);
    // For "-", file is never opened; standard input is read instead.
    if (source != QStringLiteral("-") && !file.open(QIODevice::ReadOnly)) {
        return fail(err, QStringLiteral("%1 could not be read: %2").arg(source, file.errorString()));
    }
    Plan plan;
    try {
        // The whole file is parsed before the store is touched, so a file that is not a plan
        // leaves no backup and no change.
        plan = PlanFile::read(source == QStringLiteral("-") ? standardInput : file);
    } catch (const PlanFileError& error) {
        return fail(err,
                    error.message(stdioName(source)) + QStringLiteral("\nThe stored plan was not changed."));
    }
    try {
        QString why;
        // saveBackup reads the store itself, so its StoreError is caught below before any
        // replacement.
        const QString backup = saveBackup(store, &why);
        if (backup.isEmpty()) {
            return fail(
                err, QStringLiteral("the plan stored so far could not be saved, so it was not replaced: %1")
                         .arg(why));
        }
        out << "The plan stored so far was saved to " << backup << '\n';
        // Flushed before the replacement, so the backup's path is shown even if replace fails.
        out.flush();
        StoredPlan::replace(store, plan);
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the stored plan in %1 was not changed: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    // The count is the number of section statements the file held.
    out << "The plan from " << stdioName(source) << " is now the stored plan (" << plan.statements.size()
        << " of 16 sections written).\n";
    out.flush();
    return 0;
}

} // namespace deckwright::PlanCommands
