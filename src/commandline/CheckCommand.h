#pragma once

#include <QString>

class QTextStream;

namespace deckwright {

class SettingsStore;
struct SpellingSetup;

// `deckwright --check`: everything that would hinder a deck's readers, found before it is sent.
// The deck is written as --export would write it, into a private folder and without an office,
// and read back, so the fit it reports is the one the deck gets.
namespace CheckCommand {

constexpr int kExitNothingFound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUnreadable = 2;

struct Request
{
    // A plan file to take the plan from; empty for the stored plan.
    QString planFile;
    // The folder that holds the program's own templates.
    QString programFolder;
    // A template for this check alone; empty for the one chosen with --use-template.
    QString templateFile;
    // The deck of one of the plan's audiences (slide 1 and its sections' slides, numbered as
    // that deck numbers them); empty for every slide. A name the plan does not know is
    // unreadable.
    QString audience;
};

// Writes one line per finding on `report`, grouped by slide in deck order (the template's and
// the deck's own first), each naming the slide, its section and what to do, then a one-line
// summary. Returns kExitNothingFound, kExitFindings, or kExitUnreadable when the plan or the
// template cannot be read (said on `err`). No office is started.
int run(const SettingsStore& store, const Request& request, const SpellingSetup& spelling,
        QTextStream& report, QTextStream& err);

} // namespace CheckCommand
} // namespace deckwright
