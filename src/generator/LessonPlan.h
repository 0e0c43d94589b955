#pragma once

#include "plan/Plan.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace deckwright::om {
class Automation;
}

namespace deckwright {
struct PlanSection;
}

namespace deckwright::LessonPlan {

// What one generation run takes from the rest of the program. Each getter is called at the
// moment its step runs, so an edit made during a pause is what gets placed.
struct GenerationSources
{
    om::Automation& automation;
    // The statement stored under a section's key; "" when there is none. May throw.
    std::function<QString(const QString& key)> statement;
    // The current texts of the product-name and plan-title boxes.
    std::function<QString()> productName;
    std::function<QString()> planTitle;
    // Where the program's own and the shipped templates lie.
    QString programFolder;
    // Where TEMP is looked up.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Asked before every step; when it answers true the run skips to releasing its references.
    // The window asks this when it is being closed in the middle of a run.
    std::function<bool()> stopRequested = [] { return false; };
    // A template for this run only (`--export --template`); empty for the one the user chose
    // with `--use-template`, or else the program's own (TemplateChoice::current).
    QString templateFile = QString();
    // Told of a section whose points and tables do not fit its slide even at the smallest type
    // size; everything is written all the same. Nothing is told when it is empty.
    std::function<void(const PlanSection& section)> sectionOverflows = {};
    // Told of a chart or timeline a section's table could not become (the table is shown
    // instead) and of a chart line with no table to show: the message names the line and the
    // table's row and cell. Without it the error report says so; the run goes on either way.
    std::function<void(const PlanSection& section, const QString& message)> chartProblem = {};
    // The speaker notes stored under a section's notes key (PlanSection::notesKey); "" when
    // there are none. May throw.
    std::function<QString(const QString& notesKey)> notes = [](const QString&) { return QString(); };
    // The plan's audiences: each becomes a named slide show of the deck. May throw.
    std::function<std::vector<Audience>()> audiences = [] { return std::vector<Audience>(); };
    // A deck for one audience: only slide 1 and its sections' slides are kept, in its order, and
    // the deck holds no slide shows.
    std::optional<Audience> onlyAudience = std::nullopt;
    // Told, before the working copy is made, that the user's choice of template was passed over
    // and why (Template::ignoredChoice); the run goes on with the program's own. Nothing is told
    // when it is empty.
    std::function<void(const QString& why)> ignoredChoice = {};
};

// Copies the template, opens the copy as a new untitled presentation in a visible office and
// fills slide 1 and the sixteen section slides, pausing between steps; writes each section's
// notes on its slide's notes page and adds a named slide show per audience. A failing step is
// reported and the run goes on; the caller is never told. The filled presentation is left open,
// unsaved and without a file of its own, for the user.
void GenerateMarketPlan(const GenerationSources& sources);

// The text of slide 1's product line: the product name with every "Marketing Plan" taken out,
// then a line break and "Marketing Plan".
QString productLine(const QString& productName);

} // namespace deckwright::LessonPlan
