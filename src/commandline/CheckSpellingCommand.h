#pragma once

#include "plan/Plan.h"

class QTextStream;

namespace deckwright {

class SettingsStore;
struct SpellingSetup;

// `--check-spelling`: the misspelt words of a plan, slide by slide, for a terminal.
namespace CheckSpellingCommand {

// Says on `err`, one line per slide that has any, which words of `plan` the dictionary does not
// know, each with the first line it stands in, then how many there were. Returns that number,
// or -1 when there is no dictionary to check with (one line on `err` says so).
int list(const Plan& plan, const SpellingSetup& setup, QTextStream& err);

// Lists the misspelt words of the stored plan, or of the plan
// file `planFile`. Exits 0 when there are none and 1 when there are, or when the plan or the
// dictionary could not be read.
int run(const SettingsStore& store, const QString& planFile, const SpellingSetup& setup, QTextStream& err);

} // namespace CheckSpellingCommand
} // namespace deckwright
