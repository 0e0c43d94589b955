#include "commandline/WindowlessRun.h"
#include "shell/ClosedOutput.h"
#include "shell/CommandLine.h"
#include "shell/PrivateLibrary.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Runs the rest of the command in one of the program's own libraries, which only this command
// needs: its entry takes the program's arguments and returns its exit status.
int runInLibrary(const char* name, const char* entry, int argc, char* argv[])
{
    deckwright::PrivateLibrary library(name);
    const auto run = reinterpret_cast<int (*)(int, char*[])>(library.function(entry));
    if (!run) {
        QTextStream(stderr) << "deckwright: " << library.why() << '\n';
        return 1;
    }
    return run(argc, argv);
}

} // namespace

// What starts with the program is what every command needs: Qt Core, the plan and its store. The
// window (Qt Widgets, the office bridge, the dictionary) and the decks (Qt Gui for fitting text,
// the package writer) are loaded only by the commands that use them, so that `--version` or a
// plan file's export take the time of a process start.
int main(int argc, char* argv[])
{
    using namespace deckwright;
    keepGoingWhenOutputCloses();
    // Read before any window system is touched: "--help" must work on a terminal without one.
    CommandLine commandLine;
    switch (commandLine.parse(argc, argv)) {
    case CommandLine::Request::ExportPlan:
    case CommandLine::Request::ImportPlan:
    case CommandLine::Request::CheckTemplate:
    case CommandLine::Request::UseTemplate:
    case CommandLine::Request::CheckSpelling: {
        // Plan files, templates and spelling checks need no display: a terminal or a script is
        // all they have.
        QCoreApplication app(argc, argv);
        return runWithoutWindow(commandLine);
    }
    case CommandLine::Request::ExportDeck:
    case CommandLine::Request::Check:
        return runInLibrary("deck", "deckwright_deck_main", argc, argv);
    case CommandLine::Request::OpenWindow:
        return runInLibrary("window", "deckwright_window_main", argc, argv);
    default: {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return commandLine.answer(out, err);
    }
    }
}
