// Decks from the command line (`--export`, `--check`), loaded by the program (main.cpp) only for
// them: Qt Gui, which fits text in its fonts, and the package writer come with it.

#include "commandline/WindowlessRun.h"
#include "shell/CommandLine.h"

extern "C" __attribute__((visibility("default"))) int deckwright_deck_main(int argc, char* argv[])
{
    deckwright::CommandLine commandLine;
    commandLine.parse(argc, argv);
    return deckwright::runDeckExport(argc, argv, commandLine);
}
