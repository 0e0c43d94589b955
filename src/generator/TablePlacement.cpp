#include "generator/TablePlacement.h"

#include "generator/ChartPlacement.h"
#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "shell/ErrorReport.h"
#include "shell/StepGuard.h"

#include <algorithm>
#include <cmath>

namespace deckwright::LessonPlan {
namespace {

using om::textOf;

// The estimate every layout is made with, in ems of the type size: the average advance of a
// character of a proportional sans-serif face, a little generous so that the estimate errs
// towards wrapping, and the height of a line.
constexpr double kCharacterWidth = 0.55;
constexpr double kLineHeight = 1.2;
// The space the template leaves after a paragraph, in ems.
constexpr double kParagraphSpace = 0.15;
// Where a point's text starts (after its hanging bullet) and a sub-point's (after its tab).
constexpr double kPointIndent = 25.5;
constexpr double kSubPointIndent = 36.0;
// A cell's inner margins, DrawingML's defaults: 0.1 inch at the sides, 0.05 inch above and below.
constexpr double kCellSideMargin = 7.2;
constexpr double kCellTopMargin = 3.6;
// A column is never narrower than three characters, nor sized for more than forty.
constexpr int kNarrowestColumn = 3;
constexpr int kWidestColumn = 40;
// The space between two runs, in ems of a point's size.
constexpr double kGap = 0.5;
// The pacing while a table fills: a short pause per row, the whole table within a few seconds.
constexpr float kRowPause = 0.1f;
constexpr float kTablePause = 2.0f;

// How many lines the text takes when wrapped at word boundaries (and inside words longer than a
// line) to the width.
int wrappedLines(const QString& text, double width, double size)
{
    const int perLine = std::max(1, int(std::floor(width / (kCharacterWidth * size))));
    int lines = 1;
    int used = 0;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int length = int(word.size());
        if (used > 0 && used + 1 + length <= perLine) {
            used += 1 + length;
            continue;
        }
        if (used > 0) {
            ++lines;
        }
        while (length > perLine) {
            ++lines;
            length -= perLine;
        }
        used = length;
    }
    return lines;
}

double pointsHeight(const QStringList& lines, double width, float scale)
{
    double height = 0;
    for (const QString& line : lines) {
        const bool sub = isSubPointLine(line);
        const double size = (sub ? kSubPointFontSize : kPointFontSize) * scale;
        const double textWidth = std::max(1.0, width - (sub ? kSubPointIndent : kPointIndent));
        height += wrappedLines(line, textWidth, size) * kLineHeight * size + kParagraphSpace * size;
    }
    // The line end after the last line leaves an empty paragraph.
    return height + kLineHeight * kPointFontSize * scale;
}

void layOutTable(PlacedBlock& placed, double width, float scale)
{
    const PlanTable& table = placed.block.table;
    const double size = kTableFontSize * scale;
    const double perCharacter = kCharacterWidth * size;
    QList<double> natural;
    double total = 0;
    for (int column = 0; column < table.columnCount(); ++column) {
        qsizetype longest = table.header.at(column).size();
        for (const QStringList& row : table.rows) {
            longest = std::max(longest, row.at(column).size());
        }
        const int characters = std::clamp(int(longest), kNarrowestColumn, kWidestColumn);
        // One and a half characters more than the longest cell: a short word in capitals or in
        // the header's bold type must not break.
        natural.append((characters + 1.5) * perCharacter + 2 * kCellSideMargin);
        total += natural.last();
    }
    // Sized from their content while that fits; else shared out in the same proportions.
    const double shrink = total > width ? width / total : 1.0;
    placed.columnWidths.clear();
    for (const double w : natural) {
        placed.columnWidths.append(w * shrink);
    }
    placed.rowHeights.clear();
    const auto rowHeight = [&](const QStringList& cells) {
        int lines = 1;
        for (int column = 0; column < cells.size(); ++column) {
            const double inner = std::max(1.0, placed.columnWidths.at(column) - 2 * kCellSideMargin);
            lines = std::max(lines, wrappedLines(cells.at(column), inner, size));
        }
        return lines * kLineHeight * size + 2 * kCellTopMargin;
    };
    placed.rowHeights.append(rowHeight(table.header));
    for (const QStringList& row : table.rows) {
        placed.rowHeights.append(rowHeight(row));
    }
    placed.rectangle.width = shrink < 1.0 ? width : total;
    placed.rectangle.height = 0;
    for (const double h : placed.rowHeights) {
        placed.rectangle.height += h;
    }
}

SectionLayout layOutAt(const QList<StatementBlock>& blocks, const om::Rectangle& frame, float scale)
{
    SectionLayout layout;
    layout.scale = scale;
    double top = frame.top;
    for (const StatementBlock& block : blocks) {
        if (!layout.blocks.isEmpty()) {
            top += kGap * kPointFontSize * scale;
        }
        PlacedBlock placed;
        placed.block = block;
        placed.rectangle = om::Rectangle{frame.left, top, frame.width, 0};
        if (block.kind == StatementBlock::Kind::Table && block.chart) {
            placed.rectangle.height = chartHeight(*block.chart, scale);
        } else if (block.kind == StatementBlock::Kind::Table) {
            layOutTable(placed, frame.width, scale);
        } else {
            placed.rectangle.height = pointsHeight(block.lines, frame.width, scale);
        }
        top = placed.rectangle.bottom();
        layout.blocks.append(placed);
    }
    layout.overflows = top > frame.bottom() + 0.01;
    return layout;
}

std::optional<om::ParagraphAlignment> paragraphAlignment(TableAlignment alignment)
{
    switch (alignment) {
    case TableAlignment::Left:
        return om::ParagraphAlignment::Left;
    case TableAlignment::Center:
        return om::ParagraphAlignment::Center;
    case TableAlignment::Right:
        return om::ParagraphAlignment::Right;
    case TableAlignment::Default:
        break;
    }
    return std::nullopt;
}

} // namespace

SectionLayout layOutSection(const QList<StatementBlock>& blocks, const om::Rectangle& frame)
{
    SectionLayout layout = layOutAt(blocks, frame, 1.0f);
    if (!layout.overflows) {
        return layout;
    }
    // The height grows with the scale, so the largest whole percent that fits is found by
    // halving between the floor and full size.
    const int floor = int(std::ceil(kSmallestFontSize / kTableFontSize * 100));
    SectionLayout smallest = layOutAt(blocks, frame, floor / 100.0f);
    if (smallest.overflows) {
        return smallest;
    }
    int fits = floor;
    int overflows = 100;
    while (overflows - fits > 1) {
        const int middle = (fits + overflows) / 2;
        SectionLayout tried = layOutAt(blocks, frame, middle / 100.0f);
        if (tried.overflows) {
            overflows = middle;
        } else {
            fits = middle;
            smallest = std::move(tried);
        }
    }
    return smallest;
}

void placeTables(const QStringList& lines, const std::shared_ptr<om::Shape>& body,
                 const std::function<void(const SectionLayout&)>& overflows)
{
    placeTables(lines, body, overflows, {});
}

void placeTables(const QStringList& lines, const std::shared_ptr<om::Shape>& body,
                 const std::function<void(const SectionLayout&)>& overflows,
                 const std::function<void(const QString&)>& chartProblem)
{
    StepGuard guard(kLocationPlaceTables);
    om::Rectangle frame;
    SectionLayout layout;
    std::shared_ptr<om::Slide> slide;
    QStringList problems;

    guard.step(100, [&] {
        frame = body->rectangle();
        slide = om::required(body->parent(), "The slide is not available.");
    });
    guard.step(102, [&] {
        layout = layOutSection(withCharts(PlanTables::blocks(lines), &problems), frame);
        if (layout.overflows && overflows) {
            overflows(layout);
        }
    });
    // A chart that could not be made is said, and the run goes on with the table in its place:
    // to whoever asked to be told, else in the error report.
    for (const QString& problem : problems) {
        guard.step(108, [&] {
            if (!chartProblem) {
                throw om::AutomationError(problem);
            }
            chartProblem(problem);
        });
    }
    // The body keeps the points before the first table; with a table first it is emptied, so
    // that its template text does not lie under the table.
    const bool pointsFirst =
        !layout.blocks.isEmpty() && layout.blocks.first().block.kind == StatementBlock::Kind::Points;
    guard.step(104, [&] {
        om::Rectangle narrowed = frame;
        narrowed.height = pointsFirst ? layout.blocks.first().rectangle.height : 0;
        body->setRectangle(narrowed);
    });
    guard.step(106, [&] {
        updateText(pointsFirst ? layout.blocks.first().block.lines : QStringList(), textOf(body),
                   layout.scale);
    });

    for (qsizetype i = pointsFirst ? 1 : 0; i < layout.blocks.size(); ++i) {
        const PlacedBlock& placed = layout.blocks.at(i);
        if (placed.block.kind == StatementBlock::Kind::Points) {
            std::shared_ptr<om::Shape> copy;
            guard.step(120,
                       [&] { copy = om::required(body->duplicate(), "The shape could not be copied."); });
            guard.step(122, [&] {
                om::Rectangle rectangle = placed.rectangle;
                // The last run may take what is left of the frame.
                if (i + 1 == layout.blocks.size()) {
                    rectangle.height = std::max(rectangle.height, frame.bottom() - rectangle.top);
                }
                om::required(copy, "The shape could not be copied.")->setRectangle(rectangle);
            });
            guard.step(124, [&] {
                updateText(placed.block.lines, textOf(om::required(copy, "The shape could not be copied.")),
                           layout.scale);
            });
            continue;
        }
        if (placed.block.chart) {
            om::Rectangle rectangle = placed.rectangle;
            // A chart last on the slide may take what is left of the frame.
            if (i + 1 == layout.blocks.size()) {
                rectangle.height = std::max(rectangle.height, frame.bottom() - rectangle.top);
            }
            const std::optional<QString> failed =
                placeChart(guard, slide, *placed.block.chart, rectangle, layout.scale);
            if (!failed) {
                continue;
            }
            guard.step(108, [&] {
                const QString problem =
                    QStringLiteral("the chart could not be made (%1); the table is shown as a table")
                        .arg(*failed);
                if (!chartProblem) {
                    throw om::AutomationError(problem);
                }
                chartProblem(problem);
            });
        }
        const PlanTable& table = placed.block.table;
        std::shared_ptr<om::Table> shapeTable;
        guard.step(110, [&] {
            const auto shape = om::required(
                om::required(slide, "The slide is not available.")
                    ->addTable(int(table.rows.size()) + 1, table.columnCount(), placed.rectangle),
                "The table could not be added.");
            shapeTable = om::required(shape->table(), "The shape holds no table.");
        });
        const auto target = [&] { return om::required(shapeTable, "The table is not available."); };
        guard.step(112, [&] { target()->setFirstRow(true); });
        guard.step(114, [&] {
            for (int column = 0; column < placed.columnWidths.size(); ++column) {
                target()->setColumnWidth(column + 1, placed.columnWidths.at(column));
            }
            for (int row = 0; row < placed.rowHeights.size(); ++row) {
                target()->setRowHeight(row + 1, placed.rowHeights.at(row));
            }
        });
        const float size = std::max(kSmallestFontSize, kTableFontSize * layout.scale);
        const float rowPause = std::min(kRowPause, kTablePause / float(table.rows.size() + 1));
        for (int row = 0; row <= table.rows.size(); ++row) {
            const QStringList& cells = row == 0 ? table.header : table.rows.at(row - 1);
            guard.step(116, [&] {
                for (int column = 0; column < cells.size(); ++column) {
                    const auto cell =
                        om::required(target()->cell(row + 1, column + 1), "The cell is missing.");
                    const auto range = textOf(om::required(cell->shape(), "The cell has no shape."));
                    range->setText(cells.at(column));
                    range->setFontSize(size);
                    if (const auto alignment = paragraphAlignment(table.alignments.at(column))) {
                        range->setParagraphAlignment(*alignment);
                    }
                }
            });
            guard.step(118, [&] { Pause(rowPause); });
        }
    }
}

} // namespace deckwright::LessonPlan
