#pragma once

#include "generator/libreoffice/HeadlessOffice.h"

#include <QString>
#include <functional>

class QTextStream;

namespace deckwright {

class SettingsStore;
struct PlanSection;

// `--export DECK`: a deck file with the same slides as a run in the window, from the stored plan
// or from a plan file. A .pptx is written directly from the template, without an office; an .odp
// or .pdf, or a .pptx from a template the direct writer cannot fill, is made in a headless office
// of Deckwright's own.
namespace ExportDeckCommand {

struct Request
{
    // Ends in .pptx, .odp or .pdf.
    QString deck;
    // A plan file to take the plan from; empty for the stored plan.
    QString planFile;
    // The folder that holds the program's own templates, as for the window.
    QString programFolder;
    // A template for this deck alone; empty for the one chosen with --use-template.
    QString templateFile;
    HeadlessOffice::Options office;
    // Have the office make a .pptx too, which is otherwise written without one.
    bool forceOffice = false;
    // Only the slides of this audience of the plan, in its order; empty for the full deck. A
    // name the plan does not know ends the command with kExitUnknownAudience.
    QString audience = QString();
    // A .pdf of notes pages: each slide with its speaker notes beneath.
    bool notesPages = false;
    // A .pdf in the PDF/UA form; every .pdf is tagged, with the plan title and language.
    bool universalAccess = false;
    // The language the plan is written in, as a BCP 47 tag ("en-US"); the office's own when
    // empty.
    QString language = QString();
    // Told, besides the line on `err`, of a section whose points and tables do not fit its
    // slide even at the smallest type size, and of a table that could not become its chart.
    std::function<void(const PlanSection& section)> sectionOverflows = {};
    std::function<void(const PlanSection& section, const QString& message)> chartProblem = {};
};

constexpr int kExitUnknownAudience = 2;

// Makes the deck and returns the program's exit status. Says on `err` what it is doing, one
// line per slide. The deck appears whole or not at all: a failing step is shown with the same
// step number and text the window would show, and then no file is written.
int run(const SettingsStore& store, const Request& request, QTextStream& err);

} // namespace ExportDeckCommand
} // namespace deckwright
