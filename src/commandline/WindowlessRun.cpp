/*
 * Carries out command-line requests that need no window and returns the exit status. The two
 * template requests go straight to their commands, with default office options, the application's
 * folder and the system environment. Every other request goes through runOnThePlan. It opens the
 * settings store, except for an export when no store exists, lets an import claim the plan first,
 * reports a store that was moved aside, and builds the spelling setup before picking the command.
 */
#include "commandline/WindowlessRun.h"

#include "commandline/CheckSpellingCommand.h"
#include "commandline/CheckTemplateCommand.h"
#include "commandline/Commands.h"
#include "commandline/ExportPlanCommand.h"
#include "commandline/ImportPlanCommand.h"
#include "commandline/UseTemplateCommand.h"
#include "shell/CommandLine.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>

namespace deckwright {
namespace {

// The commands that work on the plan: they open the store (an import first claims the plan).
int runOnThePlan(const CommandLine& commandLine, QTextStream& out, QTextStream& err, const DeckCommand& deck)
{
    // The plan commands read and write through devices, so standard input and output are wrapped
    // as files here.
    QFile standardInput;
    QFile standardOutput;
    standardInput.open(stdin, QIODevice::ReadOnly);
    standardOutput.open(stdout, QIODevice::WriteOnly);
    const QString storePath = SettingsStore::defaultFilePath();
    // With no store yet the plan is empty; writing it out makes no store, nor its folders.
    if (commandLine.request() == CommandLine::Request::ExportPlan && !QFileInfo(storePath).exists() &&
        !QFileInfo(storePath).isSymLink()) {
        return ExportPlanCommand::run(Plan{}, commandLine.file(), standardOutput, err);
    }
    // The one-copy folder and the store's lock path both come from the store path.
    const QString oneCopyFolder = RunningCopy::defaultFolder(storePath);
    RunningCopy runningCopy(oneCopyFolder, RunningCopy::storeLockPath(storePath));
    // The claim comes before the store is opened; if it fails, nothing is read and the exit status
    // is a failure.
    if (commandLine.request() == CommandLine::Request::ImportPlan &&
        !ImportPlanCommand::claimThePlan(runningCopy, oneCopyFolder, err)) {
        err.flush();
        return Commands::kExitFailure;
    }
    SettingsStore store(storePath);
    // A store that could not be read is reported but does not stop the command, which goes on with
    // what the store now holds.
    if (!store.movedAsideTo().isEmpty()) {
        err << "deckwright: the settings store " << store.filePath()
            << " could not be read and was moved aside to " << store.movedAsideTo() << '\n';
        err.flush();
    }
    const SpellingSetup spelling =
        SpellingSetup::forUser(store.filePath(), QProcessEnvironment::systemEnvironment());
    switch (commandLine.request()) {
    case CommandLine::Request::ExportPlan:
        return ExportPlanCommand::run(store, commandLine.file(), standardOutput, err);
    case CommandLine::Request::ImportPlan:
        return ImportPlanCommand::run(store, commandLine.file(), standardInput, out, err);
    case CommandLine::Request::CheckSpelling:
        return CheckSpellingCommand::run(store, commandLine.planFile(), spelling, err);
    case CommandLine::Request::ExportDeck:
    case CommandLine::Request::Check:
        // Without a deck command, as with runWithoutWindow's default argument, export and check
        // fail.
        return deck ? deck(store, spelling, out, err) : Commands::kExitFailure;
    default:
        return Commands::kExitFailure;
    }
}

} // namespace

int runWithoutWindow(const CommandLine& commandLine, const DeckCommand& deck)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (commandLine.request()) {
    case CommandLine::Request::CheckTemplate:
        // The empty braces give the headless office its default options.
        return CheckTemplateCommand::run(commandLine.file(), {}, out, err);
    case CommandLine::Request::UseTemplate:
        return UseTemplateCommand::run(commandLine.file(), QCoreApplication::applicationDirPath(),
                                       QProcessEnvironment::systemEnvironment(), {}, out, err);
    default:
        return runOnThePlan(commandLine, out, err, deck);
    }
}

} // namespace deckwright
