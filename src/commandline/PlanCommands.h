#pragma once

#include "plan/Plan.h"

#include <QDateTime>
#include <QString>
#include <optional>

class QIODevice;
class QTextStream;

namespace deckwright {

class SettingsStore;

// The command-line commands that move the plan between the store and a plan file. Each returns
// the program's exit status and says what it did, or why it did nothing, on the streams given.
namespace PlanCommands {

constexpr int kExitFailure = 1;

// Says on err, after the program's name, why a command did not do its work; returns kExitFailure.
int fail(QTextStream& err, const QString& message);

// The plan that --export and --check-spelling work on: the stored plan, or the plan file
// `planFile` when one is given (refused beyond PlanFile::kMaxFileSize). Says on `err` why it could
// not be read.
std::optional<Plan> readPlan(const SettingsStore& store, const QString& planFile, QTextStream& err);

// Writes the stored plan as a plan file to `destination`, which appears whole or not at all, or
// to `standardOutput` when destination is "-".
int exportPlan(const SettingsStore& store, const QString& destination, QIODevice& standardOutput,
               QTextStream& err);

// Replaces the stored plan with the plan file `source` ("-" reads `standardInput`). A file that
// is not a plan is refused with its line number and the store is left alone. Otherwise the plan
// stored so far is first saved beside the store (its path goes to `out`), then the file's plan
// takes its place in one transaction. The caller makes sure that no window edits the plan
// meanwhile.
int importPlan(SettingsStore& store, const QString& source, QIODevice& standardInput, QTextStream& out,
               QTextStream& err);

// Where the plan stored before an import is kept: beside the store, named with the time.
QString backupPath(const QString& storeFile, const QDateTime& when);

} // namespace PlanCommands
} // namespace deckwright
