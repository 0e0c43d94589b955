/*
 * Shared helpers for the windowless commands. fail writes the program's name and a message on the
 * error stream and returns the failure status. readPlan reads the stored plan when no file is
 * named, else the named file, and turns each read error into such a message and nullopt.
 */
#include "commandline/Commands.h"

#include "commandline/StoredPlan.h"
#include "plan/PlanFile.h"
#include "shell/SettingsStore.h"

#include <QFile>
#include <QTextStream>

namespace deckwright::Commands {

int fail(QTextStream& err, const QString& message)
{
    err << "deckwright: " << message << '\n';
    err.flush();
    return kExitFailure;
}

std::optional<Plan> readPlan(const SettingsStore& store, const QString& planFile, QTextStream& err)
{
    // An empty name means the stored plan; a store error names the store's own file path.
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
        QList<PlanFileWarning> warnings;
        Plan plan = PlanFile::read(file, &warnings);
        // Warnings are said only when the read succeeds; a PlanFileError skips them.
        tellWarnings(warnings, planFile, err);
        return plan;
    } catch (const PlanFileError& error) {
        fail(err, error.message(planFile));
        return std::nullopt;
    }
}

void tellWarnings(const QList<PlanFileWarning>& warnings, const QString& source, QTextStream& err)
{
    for (const PlanFileWarning& warning : warnings) {
        err << "deckwright: " << warning.message(source) << '\n';
    }
    err.flush();
}

QString stdioName(const QString& path)
{
    // Only an exact "-" is renamed; any other path is shown as given.
    return path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
}

} // namespace deckwright::Commands
