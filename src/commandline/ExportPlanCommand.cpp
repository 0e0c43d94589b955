#include "commandline/ExportPlanCommand.h"

#include "commandline/Commands.h"
#include "commandline/StoredPlan.h"
#include "plan/PlanFile.h"
#include "shell/FileReplacement.h"
#include "shell/SettingsStore.h"

#include <QIODevice>
#include <QTextStream>

namespace deckwright::ExportPlanCommand {

using Commands::fail;

int run(const SettingsStore& store, const QString& destination, QIODevice& standardOutput, QTextStream& err)
{
    // The plan in the damaged file is out of reach, and the empty store in its place is not the
    // user's plan: a backup made from it would look like a backup and hold nothing.
    if (!store.movedAsideTo().isEmpty()) {
        return fail(err, QStringLiteral("the stored plan could not be read, so nothing was written: the "
                                        "damaged store was moved aside to %1")
                             .arg(store.movedAsideTo()));
    }
    Plan plan;
    try {
        plan = StoredPlan::read(store);
    } catch (const StoreError& error) {
        return fail(err, QStringLiteral("the plan could not be read from %1: %2")
                             .arg(store.filePath(), QString::fromUtf8(error.what())));
    }
    return run(plan, destination, standardOutput, err);
}

int run(const Plan& plan, const QString& destination, QIODevice& standardOutput, QTextStream& err)
{
    const QByteArray contents = PlanFile::write(plan);
    if (destination == QStringLiteral("-")) {
        if (standardOutput.write(contents) != contents.size()) {
            return fail(err, QStringLiteral("the plan could not be written to standard output: %1")
                                 .arg(standardOutput.errorString()));
        }
        return 0;
    }
    // A link under the name is refused rather than followed: it could lead into another user's
    // folder, or onto a file the user never named.
    constexpr FileReplacement::Policy policy{FileReplacement::AtLink::Refuse, FileReplacement::Mode::KeepOld};
    if (const QString why = FileReplacement::replace(destination, contents, policy); !why.isEmpty()) {
        return fail(err, QStringLiteral("the plan could not be written to %1: %2").arg(destination, why));
    }
    return 0;
}

} // namespace deckwright::ExportPlanCommand
