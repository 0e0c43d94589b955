#include "commandline/CheckCommand.h"
#include "commandline/CheckSpellingCommand.h"
#include "commandline/Commands.h"
#include "commandline/ExportDeckCommand.h"
#include "commandline/WindowlessRun.h"
#include "generator/pptx/FontStandIn.h"
#include "shell/CommandLine.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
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

} // namespace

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
    const int status = runWithoutWindow(commandLine, [&commandLine](const SettingsStore& store,
                                                                    const SpellingSetup& spelling,
                                                                    QTextStream& out, QTextStream& err) {
        return commandLine.request() == CommandLine::Request::Check
                   ? CheckCommand::run(store, checkRequest(commandLine), spelling, out, err)
                   : exportDeck(commandLine, store, spelling, err);
    });
    pptx::spareUnusedFontConfiguration();
    return status;
}

} // namespace deckwright
