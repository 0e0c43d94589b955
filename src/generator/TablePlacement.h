#pragma once

#include "generator/ObjectModel.h"
#include "plan/PlanTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace deckwright::LessonPlan {

// The type size of table cells at full scale, and the smallest size any text of a section with
// tables is shrunk to. Points shrink by the same factor as the tables, so at the floor points
// are 24 * 10 / 18, about 13 pt, and sub-points about 12 pt.
constexpr float kTableFontSize = 18.0f;
constexpr float kSmallestFontSize = 10.0f;

// Where one run of a statement goes on the slide.
struct PlacedBlock
{
    StatementBlock block;
    om::Rectangle rectangle;
    // For a table: each column's width and each row's least height (header first), in points.
    QList<double> columnWidths;
    QList<double> rowHeights;
};

struct SectionLayout
{
    // The factor every type size of the section is multiplied by.
    float scale = 1.0f;
    // Even at the smallest size the runs reach below the frame; they are written all the same.
    bool overflows = false;
    QList<PlacedBlock> blocks;
};

// Stacks the runs of a statement from the top of the frame down, in order, each as wide as the
// frame at most, and finds the largest scale (in whole percent, down to the floor) at which they
// all fit in its height. Text is measured by a fixed estimate of character widths and line
// heights rather than by fonts, so both backends get the same layout from the same statement.
SectionLayout layOutSection(const QList<StatementBlock>& blocks, const om::Rectangle& frame);

// Writes a statement that holds tables: the points before the first table into the body shape,
// narrowed to their height; each table as a native table below them, the header row marked;
// points after a table into a copy of the body shape below it. The table fills one row per
// step, with a short pause after each so that the user sees it grow. `overflows` is called
// with the layout when even the smallest size does not fit. A failing step is reported to the
// user and the rest still runs.
void placeTables(const QStringList& lines, const std::shared_ptr<om::Shape>& body,
                 const std::function<void(const SectionLayout&)>& overflows);
// The same, where a table the line after it asks to show as a chart or timeline becomes one
// (ChartPlacement.h) in the place the table would take. A chart that cannot be made leaves the
// table, and `chartProblem` is told why, naming the line, row and cell; without it the error
// report says so. The run goes on either way.
void placeTables(const QStringList& lines, const std::shared_ptr<om::Shape>& body,
                 const std::function<void(const SectionLayout&)>& overflows,
                 const std::function<void(const QString&)>& chartProblem);

} // namespace deckwright::LessonPlan
