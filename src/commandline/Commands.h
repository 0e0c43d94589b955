#pragma once

#include "plan/Plan.h"
#include "plan/PlanFile.h"

#include <QString>
#include <optional>

class QTextStream;

namespace deckwright {

class SettingsStore;

// What the commands without a window share. Each command has a file of its own here, named after
// it (ExportPlanCommand, ImportPlanCommand, ExportDeckCommand, CheckSpellingCommand,
// CheckTemplateCommand, UseTemplateCommand, CheckCommand), with one `run` that returns the program's exit
// status and says what it did, or why it did nothing, on the streams it is given.
// WindowlessRun picks the command the command line asks for.
namespace Commands {

constexpr int kExitFailure = 1;

// Says on err, after the program's name, why a command did not do its work; returns kExitFailure.
int fail(QTextStream& err, const QString& message);

// The plan that --export, --check-spelling and --check work on: the stored plan, or the plan file
// `planFile` when one is given (refused beyond PlanFile::kMaxFileSize). Says on `err` why it could
// not be read.
std::optional<Plan> readPlan(const SettingsStore& store, const QString& planFile, QTextStream& err);

// A path as a message names it: "-" is standard input.
QString stdioName(const QString& path);

// Names each line of a plan file read otherwise than its writer probably meant; the command
// goes on.
void tellWarnings(const QList<PlanFileWarning>& warnings, const QString& source, QTextStream& err);

} // namespace Commands
} // namespace deckwright
