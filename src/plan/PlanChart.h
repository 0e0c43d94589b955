#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace deckwright {

// How a table asks to be shown: the line right after it, `Chart: KIND` or `Chart: KIND | Title`.
enum class ChartKind { Pie, Bar, Column, Line, Timeline };

struct ChartRequest
{
    ChartKind kind = ChartKind::Column;
    // What follows the `|`, trimmed; empty when there is none.
    QString title;
};

// One column of numbers of a table: its header and a value per row.
struct ChartSeries
{
    QString name;
    QList<double> values;
};

// A table read for a chart: the first column gives the categories (for a timeline: when), the
// number columns the series (for a timeline: the second column, what happens then).
struct ChartData
{
    ChartKind kind = ChartKind::Column;
    QString title;
    QString categoryHeader;
    QStringList categories;
    QList<ChartSeries> series;
    // The timeline's second column, one text per category.
    QStringList labels;
    // How the numbers were written, taken from the first number cell: a chart's axis and data
    // labels show them the same way.
    bool percent = false;
    QString currency;
    int decimals = 0;
};

namespace PlanCharts {

// The most categories a chart shows, and the most rows a timeline lays out (three lines of
// eight). A larger table stays a table: a chart of hundreds of slices or bars reads as nothing.
constexpr int kMostCategories = 50;
constexpr int kMostTimelineRows = 24;

// Whether the line is a chart line at all, whatever kind it names: with spaces trimmed it begins
// with "Chart:" in any capitalisation.
bool isChartLine(const QString& line);

// The request of a chart line; nothing, with `problem` saying why, when its kind is not one of
// pie, bar, column, line and timeline (in any capitalisation).
std::optional<ChartRequest> request(const QString& line, QString* problem);

// The kind as the documents name it: "pie", "bar", ...
QString kindName(ChartKind kind);

// Reads the table (header and body rows, each row as wide as the header) for the chart asked
// for. A column is a series when at least one of its body cells is a number (PlanNumbers::read);
// columns without any number are text beside the chart and left out. Refused, with a message
// naming the row (body rows from 1) and the cell's column, and the table shown instead: a cell
// in a series column that is not a number, no series at all, a pie with more than one series,
// a negative slice or slices adding up to nothing, no rows, and more rows than a chart or
// timeline can show.
std::variant<ChartData, QString> read(const ChartRequest& request, const QStringList& header,
                                      const QList<QStringList>& rows);

} // namespace PlanCharts

} // namespace deckwright
