#include "commandline/WindowlessRun.h"

#include "commandline/DeckCommand.h"
#include "commandline/PlanCommands.h"
#include "commandline/SpellingReport.h"
#include "commandline/TemplateCommands.h"
#include "shell/CommandLine.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace deckwright {
namespace {

// An import while the window is open would be overwritten by the window's next keystroke, and
// the window would go on showing the old plan. Holding the claim keeps a window from opening
// while the import runs.
bool claimThePlan(RunningCopy& runningCopy, const QString& folder, QTextStream& err)
{
    const QString refusal = QStringLiteral("deckwright: the plan is open in a Deckwright window; close that "
                                           "window and import again. The stored plan was not changed.\n");
    if (RunningCopy::isRunning(folder)) {
        err << refusal;
        return false;
    }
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

} // namespace

int runWithoutWindow(const CommandLine& commandLine)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile standardInput;
    QFile standardOutput;
    standardInput.open(stdin, QIODevice::ReadOnly);
    standardOutput.open(stdout, QIODevice::WriteOnly);

    switch (commandLine.request()) {
    case CommandLine::Request::CheckTemplate:
        return TemplateCommands::checkTemplate(commandLine.file(), {}, out, err);
    case CommandLine::Request::UseTemplate:
        return TemplateCommands::useTemplate(commandLine.file(), QCoreApplication::applicationDirPath(),
                                             QProcessEnvironment::systemEnvironment(), {}, out, err);
    default:
        break;
    }

    const QString storePath = SettingsStore::defaultFilePath();
    const QString oneCopyFolder = RunningCopy::defaultFolder(storePath);
    RunningCopy runningCopy(oneCopyFolder);
    if (commandLine.request() == CommandLine::Request::ImportPlan &&
        !claimThePlan(runningCopy, oneCopyFolder, err)) {
        err.flush();
        return PlanCommands::kExitFailure;
    }
    SettingsStore store(storePath);
    if (!store.movedAsideTo().isEmpty()) {
        err << "deckwright: the settings store " << store.filePath()
            << " could not be read and was moved aside to " << store.movedAsideTo() << '\n';
        err.flush();
    }
    const SpellingSetup spelling =
        SpellingSetup::forUser(store.filePath(), QProcessEnvironment::systemEnvironment());
    switch (commandLine.request()) {
    case CommandLine::Request::ExportPlan:
        return PlanCommands::exportPlan(store, commandLine.file(), standardOutput, err);
    case CommandLine::Request::ImportPlan:
        return PlanCommands::importPlan(store, commandLine.file(), standardInput, out, err);
    case CommandLine::Request::CheckSpelling:
        return SpellingReport::checkPlan(store, commandLine.planFile(), spelling, err);
    case CommandLine::Request::ExportDeck:
        // Told before the deck is made, which takes seconds; a plan that cannot be read is
        // reported by the export itself.
        if (commandLine.checkSpelling()) {
            QString unused;
            QTextStream quiet(&unused);
            if (const std::optional<Plan> plan =
                    PlanCommands::readPlan(store, commandLine.planFile(), quiet)) {
                SpellingReport::list(*plan, spelling, err);
            }
        }
        return DeckCommand::exportDeck(store,
                                       {.deck = commandLine.file(),
                                        .planFile = commandLine.planFile(),
                                        .programFolder = QCoreApplication::applicationDirPath(),
                                        .templateFile = commandLine.templateFile(),
                                        .office = {},
                                        .forceOffice = commandLine.forceOffice()},
                                       err);
    default:
        return PlanCommands::kExitFailure;
    }
}

int runDeckExport(int argc, char* argv[], const CommandLine& commandLine)
{
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.insert(arguments.begin() + 1, {platformOption, offscreen});
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    // Without a runtime folder (a cron job, a login without a session), starting the GUI
    // application would make one named "runtime-root" in the shared temporary folder and leave
    // it there; it is given a private folder of the run's own instead, only while it starts.
    std::optional<QTemporaryDir> runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeFolder.emplace();
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder->path()).constData(), 1);
    }
    QGuiApplication app(count, arguments.data());
    if (runtimeFolder) {
        ::unsetenv("XDG_RUNTIME_DIR");
        runtimeFolder.reset();
    }
    return runWithoutWindow(commandLine);
}

} // namespace deckwright
