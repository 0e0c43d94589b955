#include "commandline/WindowlessRun.h"

#include "commandline/CheckCommand.h"
#include "commandline/CheckSpellingCommand.h"
#include "commandline/CheckTemplateCommand.h"
#include "commandline/Commands.h"
#include "commandline/ExportDeckCommand.h"
#include "commandline/ExportPlanCommand.h"
#include "commandline/ImportPlanCommand.h"
#include "commandline/UseTemplateCommand.h"
#include "generator/pptx/FontStandIn.h"
#include "shell/CommandLine.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

CheckCommand::Request checkRequest(const CommandLine& commandLine)
{
    return {.planFile = commandLine.planFile(),
            .programFolder = QCoreApplication::applicationDirPath(),
            .templateFile = commandLine.templateFile(),
            .audience = commandLine.audience()};
}

// --export --check: the deck was written and the check found something (or could not run).
constexpr int kExitWrittenWithFindings = 3;

int exportDeck(const CommandLine& commandLine, const SettingsStore& store, const SpellingSetup& spelling,
               QTextStream& err)
{
    // Told before the deck is made, which takes seconds; a plan that cannot be read is reported
    // by the export itself.
    if (commandLine.checkSpelling()) {
        QString unused;
        QTextStream quiet(&unused);
        if (const std::optional<Plan> plan = Commands::readPlan(store, commandLine.planFile(), quiet)) {
            CheckSpellingCommand::list(*plan, spelling, err);
        }
    }
    // Checked first, written all the same: the findings are for the user to weigh.
    const int checked = commandLine.check()
                            ? CheckCommand::run(store, checkRequest(commandLine), spelling, err, err)
                            : CheckCommand::kExitNothingFound;
    const int written = ExportDeckCommand::run(store,
                                               {.deck = commandLine.file(),
                                                .planFile = commandLine.planFile(),
                                                .programFolder = QCoreApplication::applicationDirPath(),
                                                .templateFile = commandLine.templateFile(),
                                                .office = {},
                                                .forceOffice = commandLine.forceOffice(),
                                                .audience = commandLine.audience(),
                                                .notesPages = commandLine.notesPages(),
                                                .universalAccess = commandLine.pdfUniversalAccess(),
                                                .language = documentLanguage(spelling)},
                                               err);
    return written == 0 && checked != CheckCommand::kExitNothingFound ? kExitWrittenWithFindings : written;
}

// The commands that work on the plan: they open the store (an import first claims the plan).
int runOnThePlan(const CommandLine& commandLine, QTextStream& out, QTextStream& err)
{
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
    const QString oneCopyFolder = RunningCopy::defaultFolder(storePath);
    RunningCopy runningCopy(oneCopyFolder, RunningCopy::storeLockPath(storePath));
    if (commandLine.request() == CommandLine::Request::ImportPlan &&
        !ImportPlanCommand::claimThePlan(runningCopy, oneCopyFolder, err)) {
        err.flush();
        return Commands::kExitFailure;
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
        return ExportPlanCommand::run(store, commandLine.file(), standardOutput, err);
    case CommandLine::Request::ImportPlan:
        return ImportPlanCommand::run(store, commandLine.file(), standardInput, out, err);
    case CommandLine::Request::CheckSpelling:
        return CheckSpellingCommand::run(store, commandLine.planFile(), spelling, err);
    case CommandLine::Request::ExportDeck:
        return exportDeck(commandLine, store, spelling, err);
    case CommandLine::Request::Check:
        return CheckCommand::run(store, checkRequest(commandLine), spelling, out, err);
    default:
        return Commands::kExitFailure;
    }
}

} // namespace

int runWithoutWindow(const CommandLine& commandLine)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (commandLine.request()) {
    case CommandLine::Request::CheckTemplate:
        return CheckTemplateCommand::run(commandLine.file(), {}, out, err);
    case CommandLine::Request::UseTemplate:
        return UseTemplateCommand::run(commandLine.file(), QCoreApplication::applicationDirPath(),
                                       QProcessEnvironment::systemEnvironment(), {}, out, err);
    default:
        return runOnThePlan(commandLine, out, err);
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
    const int status = runWithoutWindow(commandLine);
    pptx::spareUnusedFontConfiguration();
    return status;
}

} // namespace deckwright
