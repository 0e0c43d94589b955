/*
 * Turns a statement's table runs into charts and puts them on a slide. withCharts pairs each Table
 * run with a chart line opening the Points run right after it, takes that line out, and fills the
 * table's chart from PlanCharts; every chart line it cannot use is reported as a problem.
 * chartHeight and layOutTimeline give the space and positions, and chartContent converts the data
 * for the object model. placeChart then adds either a single chart shape or a timeline's lines,
 * markers and label boxes, row by row inside StepGuard steps, and groups the pieces at the end.
 */
#include "generator/ChartPlacement.h"

#include "generator/Pause.h"
#include "shell/StepGuard.h"

#include <algorithm>
#include <cmath>

namespace deckwright::LessonPlan {
namespace {

using om::textOf;

// The smallest type a timeline's labels take, and a marker's size at full scale.
constexpr float kSmallestTimelineFont = 9.0f;
// layOutTimeline scales the marker but keeps it at least 8 points wide.
constexpr double kMarkerSize = 14.0;
// Space kept between neighbouring labels and between a label and the line.
constexpr double kLabelGap = 4.0;
// A multiple of the font size for one text line; a "when" label gets room for two such lines plus
// a gap.
constexpr double kLineHeight = 1.2;
// The pacing while a timeline grows: a short pause per row, the whole within a few seconds.
constexpr float kRowPause = 0.1f;
// The whole budget: each row pauses min(0.1, 2 / (rows + 1)), so 39 rows pause 0.05 s each, and a
// plain chart pauses a quarter of it, 0.5 s.
constexpr float kTimelinePause = 2.0f;

// Trims before quoting, so messages show the line without its surrounding blanks.
QString quoted(const QString& text)
{
    return u'"' + text.trimmed() + u'"';
}

} // namespace

QList<StatementBlock> withCharts(QList<StatementBlock> blocks, QStringList* problems)
{
    // With a null list the messages are dropped, but the blocks still change.
    const auto problem = [&](const QString& text) {
        if (problems) {
            problems->append(text);
        }
    };
    // The run whose first line is a second chart line after a table.
    qsizetype secondLine = -1;
    // The loop edits blocks as it goes: a Table run may take the first line of the run after it,
    // or remove that run entirely.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        StatementBlock& block = blocks[i];
        if (block.kind == StatementBlock::Kind::Table) {
            // A table without a chart line opening the very next Points run is left as it is. A
            // chart line deeper in that run is reported when the loop reaches that run.
            if (i + 1 >= blocks.size() || blocks[i + 1].kind != StatementBlock::Kind::Points ||
                blocks[i + 1].lines.isEmpty() || !PlanCharts::isChartLine(blocks[i + 1].lines.first())) {
                continue;
            }
            StatementBlock& after = blocks[i + 1];
            const QString line = after.lines.takeFirst();
            ++after.firstLine;
            QString why;
            // A request that fails leaves its reason in why; a read that fails returns the reason
            // in place of ChartData.
            if (const std::optional<ChartRequest> request = PlanCharts::request(line, &why)) {
                const auto read = PlanCharts::read(*request, block.table.header, block.table.rows);
                if (const auto* chart = std::get_if<ChartData>(&read)) {
                    block.chart = *chart;
                } else {
                    why = std::get<QString>(read);
                }
            }
            if (!block.chart) {
                problem(QStringLiteral("line %1, %2: %3; the table is shown as a table")
                            .arg(after.firstLine)
                            .arg(quoted(line), why));
            }
            // A second chart line right below the first stays text; the points say so.
            secondLine = after.lines.isEmpty() ? -1 : i + 1;
            if (after.lines.isEmpty()) {
                blocks.removeAt(i + 1);
            }
            continue;
        }
        // A chart line in a run that is not a table's is never converted; each one yields one
        // message.
        for (qsizetype j = 0; j < block.lines.size(); ++j) {
            if (!PlanCharts::isChartLine(block.lines.at(j))) {
                continue;
            }
            // The run's first line is the one right after the taken chart line, so firstLine + 1
            // is its number.
            if (j == 0 && i == secondLine) {
                problem(QStringLiteral("line %1, %2: a table takes one chart line; this one is kept as text")
                            .arg(block.firstLine + 1)
                            .arg(quoted(block.lines.first())));
            } else {
                problem(QStringLiteral("line %1, %2: no table right above it; it is kept as text")
                            .arg(block.firstLine + j + 1)
                            .arg(quoted(block.lines.at(j))));
            }
        }
    }
    return blocks;
}

bool holdsChartLine(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return PlanCharts::isChartLine(line); });
}

double chartHeight(const ChartData& chart, float scale)
{
    if (chart.kind != ChartKind::Timeline) {
        return kChartHeight * scale;
    }
    // Ceiling division: 17 categories need (17 + 7) / 8 = 3 lines, 3 × 120 × scale points; no
    // categories still count as one line.
    const int lines =
        std::max(1, int((chart.categories.size() + kTimelineRowsPerLine - 1) / kTimelineRowsPerLine));
    return lines * kTimelineLineHeight * scale;
}

om::ChartContent chartContent(const ChartData& chart)
{
    om::ChartContent content;
    // Timeline maps to Column only for chartContent's callers; placeChart draws timelines from
    // separate shapes.
    switch (chart.kind) {
    case ChartKind::Pie:
        content.type = om::ChartType::Pie;
        break;
    case ChartKind::Bar:
        content.type = om::ChartType::Bar;
        break;
    case ChartKind::Line:
        content.type = om::ChartType::Line;
        break;
    case ChartKind::Column:
    case ChartKind::Timeline:
        content.type = om::ChartType::Column;
        break;
    }
    content.title = chart.title;
    content.categoryHeader = chart.categoryHeader;
    content.categories = chart.categories;
    for (const ChartSeries& series : chart.series) {
        content.seriesNames.append(series.name);
        content.values.append(series.values);
    }
    // Two decimals with percent give #,##0.00"%", and currency "$" with no decimals gives
    // "$"#,##0. Decimals stop at 10, and percent wins over currency.
    QString format = QStringLiteral("#,##0");
    if (chart.decimals > 0) {
        format += u'.' + QString(std::min(chart.decimals, 10), u'0');
    }
    if (chart.percent) {
        format += QStringLiteral("\"%\"");
    } else if (!chart.currency.isEmpty()) {
        format = u'"' + chart.currency + u'"' + format;
    }
    content.numberFormat = format;
    return content;
}

TimelineLayout layOutTimeline(int rows, const om::Rectangle& area, float scale)
{
    TimelineLayout layout;
    // Zero or negative rows give no lines, no marks and the default font size.
    if (rows < 1) {
        return layout;
    }
    const int lines = (rows + kTimelineRowsPerLine - 1) / kTimelineRowsPerLine;
    // Rows shared out evenly over the lines: nine rows make lines of five and four.
    const int perLine = (rows + lines - 1) / lines;
    const double band = area.height / lines;
    layout.fontSize = std::max(kSmallestTimelineFont, kTimelineFontSize * scale);
    const double marker = std::max(8.0, kMarkerSize * scale);
    // At scale 1 the "when" space is min(band / 3, 2 × 1.2 × 14 + 4 = 37.6); a band of 120 gives
    // 37.6.
    const double whenHeight = std::min(band / 3, 2 * kLineHeight * layout.fontSize + kLabelGap);
    const double slot = area.width / perLine;
    for (int line = 0; line < lines; ++line) {
        const double top = area.top + line * band;
        // The line runs through the marker's centre, so the marker's top meets the bottom of the
        // "when" space.
        const double y = top + whenHeight + marker / 2;
        layout.lines.append({area.left, area.left + area.width, y});
        const int first = line * perLine;
        for (int row = first; row < std::min(rows, first + perLine); ++row) {
            // x is the centre of the row's slot. Each label is inset by half a gap on both sides,
            // so neighbouring labels end up one gap apart.
            const double x = area.left + (row - first + 0.5) * slot;
            TimelineLayout::Mark mark;
            mark.marker = {x - marker / 2, y - marker / 2, marker, marker};
            mark.when = {x - slot / 2 + kLabelGap / 2, top, slot - kLabelGap, whenHeight - kLabelGap / 2};
            const double whatTop = y + marker / 2 + kLabelGap;
            mark.what = {x - slot / 2 + kLabelGap / 2, whatTop, slot - kLabelGap,
                         std::max(1.0, top + band - whatTop - kLabelGap / 2)};
            layout.marks.append(mark);
        }
    }
    return layout;
}

std::optional<QString> placeChart(StepGuard& guard, const std::shared_ptr<om::Slide>& slide,
                                  const ChartData& chart, const om::Rectangle& rectangle, float scale)
{
    // The slide is fetched through om::required at every use rather than once.
    const auto target = [&] { return om::required(slide, "The slide is not available."); };
    // The first shape tells whether the program can make charts or lines at all; when it cannot,
    // nothing is on the slide yet and the table takes the place.
    if (chart.kind != ChartKind::Timeline) {
        try {
            om::required(target()->addChart(chartContent(chart), rectangle), "No chart was made.");
        } catch (const om::AutomationError& error) {
            // Nothing has been placed at this point, so the caller can show the table instead.
            return QString::fromUtf8(error.what());
        }
        guard.step(132, [&] { Pause(kTimelinePause / 4); });
        return std::nullopt;
    }
    const TimelineLayout layout = layOutTimeline(int(chart.categories.size()), rectangle, scale);
    QList<std::shared_ptr<om::Shape>> shapes;
    for (const TimelineLayout::Line& line : layout.lines) {
        try {
            shapes.append(
                om::required(target()->addLine(line.left, line.y, line.right, line.y), "No line was made."));
        } catch (const om::AutomationError& error) {
            // Only a failure on the first line means no timeline at all. A later failure is
            // rethrown inside step 134, where the guard handles it under that label while the loop
            // goes on.
            if (shapes.isEmpty()) {
                return QString::fromUtf8(error.what());
            }
            const QString message = QString::fromUtf8(error.what());
            guard.step(134, [&] { throw om::AutomationError(message); });
        }
    }
    const float rowPause = std::min(kRowPause, kTimelinePause / float(layout.marks.size() + 1));
    for (int row = 0; row < layout.marks.size(); ++row) {
        const TimelineLayout::Mark& mark = layout.marks.at(row);
        // The marker and both labels share one step. A missing label becomes an empty text through
        // value(), while categories must hold every row.
        guard.step(136, [&] {
            shapes.append(om::required(target()->addOval(mark.marker), "No marker was made."));
            for (const auto& [at, text] : {std::pair{mark.when, chart.categories.at(row)},
                                           std::pair{mark.what, chart.labels.value(row)}}) {
                const auto box = om::required(target()->addTextbox(at), "No text box was made.");
                shapes.append(box);
                const auto range = textOf(box);
                range->setText(text);
                range->setFontSize(layout.fontSize);
                range->setParagraphAlignment(om::ParagraphAlignment::Center);
            }
        });
        guard.step(138, [&] { Pause(rowPause); });
    }
    guard.step(140, [&] {
        // Lines, markers and boxes all go into shapes, and grouping is only asked for when there
        // are at least two of them.
        if (shapes.size() > 1) {
            target()->group(shapes);
        }
    });
    return std::nullopt;
}

} // namespace deckwright::LessonPlan
