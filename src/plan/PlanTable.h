#pragma once

#include "plan/PlanChart.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace deckwright {

// How a table column's cells are aligned; Default is what the delimiter row leaves unsaid
// (`---`), which reads as left but lets a writer keep the template's own choice.
enum class TableAlignment { Default, Left, Center, Right };

// A table written in a statement as pipe-table lines: a header row, a delimiter row, body rows.
// Every row holds exactly columnCount() cells, trimmed, with `\|` turned into a literal pipe.
struct PlanTable
{
    QList<TableAlignment> alignments;
    QStringList header;
    QList<QStringList> rows;
    // Where the table stood in the statement's lines: the header row's index and the number of
    // lines it took (header, delimiter and body rows).
    int firstLine = 0;
    int lineCount = 0;

    int columnCount() const { return int(header.size()); }
    // The header row's index plus one.
    int delimiterLine() const { return firstLine + 1; }
};

// A run of a statement's lines: either ordinary lines, written as points exactly as a statement
// without tables is, or one table.
struct StatementBlock
{
    enum class Kind { Points, Table };
    Kind kind = Kind::Points;
    // For points: the lines themselves, from firstLine on.
    QStringList lines;
    int firstLine = 0;
    // For a table: the table, which also knows its own lines.
    PlanTable table;
    // For a table the line after it asks to show as a chart or timeline, and that reads as one:
    // what to show. The chart line itself is then in no run, as it is not shown.
    std::optional<ChartData> chart;
};

namespace PlanTables {

// The cells of a row: outer pipes are optional, an unescaped `|` divides cells, `\|` is a
// literal pipe, each cell is trimmed. A line without an unescaped pipe is no row: nothing.
std::optional<QStringList> rowCells(const QString& line);

// The alignments of a delimiter row (`|---|:---:|---:|`), or nothing when the line is not one.
std::optional<QList<TableAlignment>> delimiterRow(const QString& line);

// Cuts a statement's lines into runs of points and tables, in order. A table needs a header row
// and a delimiter row right below it; it runs on while the lines hold a pipe, and it stops
// before a "Chart:" line, which belongs to what follows the table. Every line lands in exactly
// one run, so nothing is dropped; a statement without tables gives one run of points (or none
// for no lines).
QList<StatementBlock> blocks(const QStringList& lines);

// Whether the line names a chart for the table above it ("Chart:" after any blanks); such a line
// is never a table's row.
bool isChartLine(const QString& line);

// Whether any of the lines starts a table; cheaper than blocks() when the answer is no.
bool holdsTable(const QStringList& lines);

} // namespace PlanTables

} // namespace deckwright
