#pragma once

#include <QDateTime>
#include <QString>

class QIODevice;
class QTextStream;

namespace deckwright {

class RunningCopy;
class SettingsStore;

// `--import-plan FILE`: a plan file becomes the stored plan.
namespace ImportPlanCommand {

// An import while the window is open would be overwritten by the window's next keystroke, and
// the window would go on showing the old plan. Claims the plan through `runningCopy` (whose
// folder is `folder`), so that no window opens while the import runs; says on err why not.
bool claimThePlan(RunningCopy& runningCopy, const QString& folder, QTextStream& err);

// Replaces the stored plan with the plan file `source` ("-" reads `standardInput`). A file that
// is not a plan is refused with its line number and the store is left alone. Otherwise the plan
// stored so far is first saved beside the store (its path goes to `out`), then the file's plan
// takes its place in one transaction. The caller makes sure that no window edits the plan
// meanwhile.
int run(SettingsStore& store, const QString& source, QIODevice& standardInput, QTextStream& out,
        QTextStream& err);

// Where the plan stored before an import is kept: beside the store, named with the time.
QString backupPath(const QString& storeFile, const QDateTime& when);

} // namespace ImportPlanCommand
} // namespace deckwright
