#pragma once

namespace deckwright {

class CommandLine;

// Carries out a command-line request that needs no window (plan files and decks) and returns the
// program's exit status. An application object without a window system must exist.
int runWithoutWindow(const CommandLine& commandLine);

// `--export`: the same, under a QGuiApplication on the offscreen platform, which text fitting
// needs for its fonts and which needs no display.
int runDeckExport(int argc, char* argv[], const CommandLine& commandLine);

} // namespace deckwright
