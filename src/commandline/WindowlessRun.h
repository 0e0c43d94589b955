#pragma once

#include <functional>

class QTextStream;

namespace deckwright {

class CommandLine;
class SettingsStore;
struct SpellingSetup;

// A command that makes a deck (`--export`, `--check`) from the store that runWithoutWindow opened.
using DeckCommand = std::function<int(const SettingsStore& store, const SpellingSetup& spelling,
                                      QTextStream& out, QTextStream& err)>;

// Carries out a command-line request that needs no window (plan files, templates, spelling and,
// given `deck`, decks) and returns the program's exit status. An application object without a
// window system must exist.
int runWithoutWindow(const CommandLine& commandLine, const DeckCommand& deck = {});

// `--export` and `--check`: the same with their deck command, under a QGuiApplication on the
// offscreen platform, which text fitting needs for its fonts and which needs no display. Kept
// apart from the rest, so that a program that never makes a deck loads no Qt Gui.
int runDeckExport(int argc, char* argv[], const CommandLine& commandLine);

} // namespace deckwright
