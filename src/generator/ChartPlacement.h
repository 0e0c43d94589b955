#pragma once

#include "generator/ObjectModel.h"
#include "plan/PlanTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace deckwright {
class StepGuard;
}

namespace deckwright::LessonPlan {

// A chart's height at full scale, and the height of one line of a timeline; both shrink with
// the section's text. A timeline lays out at most eight rows on a line, and wraps onto more
// lines beyond that rather than shrinking its labels to nothing.
constexpr double kChartHeight = 260.0;
constexpr double kTimelineLineHeight = 120.0;
constexpr int kTimelineRowsPerLine = 8;
constexpr float kTimelineFontSize = 14.0f;

// Reads the chart lines of a statement's runs: a table with a chart line right after it that
// asks for a known kind and whose cells read for it gets the chart, and the line leaves the
// points that follow (it is not shown). Everything else stays as it is: a table whose chart
// cannot be made stays a table, a chart line with no table right above it stays a point. Each
// such case adds one message to `problems`, naming the line or the table's row and cell.
QList<StatementBlock> withCharts(QList<StatementBlock> blocks, QStringList* problems);

// Whether any line is a chart line (a statement without tables may still hold a stray one).
bool holdsChartLine(const QStringList& lines);

// The height a chart or timeline takes at the scale.
double chartHeight(const ChartData& chart, float scale);

// The chart's content as the object model takes it, its numbers formatted as the table wrote
// them.
om::ChartContent chartContent(const ChartData& chart);

// Where a timeline's pieces go inside its area: one line per band of rows, each row a marker on
// the line, its "when" above and its "what" below, evenly spaced from left to right.
struct TimelineLayout
{
    struct Line
    {
        double left;
        double right;
        double y;
    };
    struct Mark
    {
        om::Rectangle marker;
        om::Rectangle when;
        om::Rectangle what;
    };
    QList<Line> lines;
    QList<Mark> marks;
    float fontSize = kTimelineFontSize;
};
TimelineLayout layOutTimeline(int rows, const om::Rectangle& area, float scale);

// Puts the chart (or timeline) of a run on the slide at the rectangle, in steps of the guard.
// A timeline grows a row per step with a short pause, then becomes one group. When the program
// cannot make the chart (or the timeline's first line) at all, nothing is placed and why is
// returned, so that the table can take the place instead.
std::optional<QString> placeChart(StepGuard& guard, const std::shared_ptr<om::Slide>& slide,
                                  const ChartData& chart, const om::Rectangle& rectangle, float scale);

} // namespace deckwright::LessonPlan
