#pragma once

#include "plan/Plan.h"

#include <QStringList>
#include <optional>
#include <vector>

class QTextStream;

namespace deckwright {

class SettingsStore;
class SpellChecker;
struct SpellingSetup;

// `--check-spelling`: the misspelt words of a plan, slide by slide, for a terminal.
namespace CheckSpellingCommand {

// The misspelt words of one slide: of the plan title on slide 1, else of a section's statement,
// each word once, with the first line it stands in when the text has several.
struct SlideWords
{
    int slide = 0;
    QString what; // "plan title" or the section's caption
    QStringList words;
};

// The slides of `plan` that hold words the dictionary does not know, in deck order, and the
// dictionary's name; std::nullopt, with the reason in `problem`, when there is no dictionary.
// A personal word list that could not be read is said in `problem` too, and the words are found.
std::optional<std::vector<SlideWords>> misspeltWords(const Plan& plan, const SpellingSetup& setup,
                                                     QString& problem, QString* dictionary = nullptr);
// The same with a dictionary opened already, whose product name it sets to the plan's.
std::vector<SlideWords> misspeltWords(const Plan& plan, SpellChecker& checker);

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
