/*
 * Cuts a statement's lines into runs of points and pipe tables. blocks() scans the lines once:
 * startsTable() asks rowCells() and delimiterRow() whether a line and the one below open a table,
 * the body rows that follow are gathered until a chart line or a line without a pipe, and widen()
 * pads the table; every other line joins the current points run. delimiterRow() reads its cells
 * with rowCells() and checks each with delimiterCell().
 */
#include "plan/PlanTable.h"

namespace deckwright::PlanTables {
namespace {

// Only space and tab count as edge blanks; rowCells trims other white space inside cells.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Cells arrive trimmed from rowCells. ":--:" gives Center, "--:" Right, "-" Default; ":" and "::"
// leave no dash between the colons and are refused.
std::optional<TableAlignment> delimiterCell(const QString& cell)
{
    const bool left = cell.startsWith(QLatin1Char(':'));
    // size() > 1 keeps a lone ":" from counting as both the left and the right colon.
    const bool right = cell.size() > 1 && cell.endsWith(QLatin1Char(':'));
    const int from = left ? 1 : 0;
    const int to = int(cell.size()) - (right ? 1 : 0);
    if (to <= from) {
        return std::nullopt;
    }
    for (int i = from; i < to; ++i) {
        if (cell.at(i) != QLatin1Char('-')) {
            return std::nullopt;
        }
    }
    if (left && right) {
        return TableAlignment::Center;
    }
    return left ? TableAlignment::Left : right ? TableAlignment::Right : TableAlignment::Default;
}

bool startsTable(const QStringList& lines, int i)
{
    // A chart line is refused as a header even when it holds a pipe and the next line is a
    // delimiter row.
    return i + 1 < lines.size() && !isChartLine(lines.at(i)) && rowCells(lines.at(i)) &&
           delimiterRow(lines.at(i + 1));
}

// Pads every row (header included) to the widest one, so that no cell is lost and every row
// has a cell per column.
void widen(PlanTable& table)
{
    // E.g. a header of 2 cells under a delimiter row of 3 and a body row of 4: the header, every
    // row and the alignments grow to 4, the new alignments Default.
    qsizetype columns = std::max(table.header.size(), table.alignments.size());
    for (const QStringList& row : std::as_const(table.rows)) {
        columns = std::max(columns, row.size());
    }
    while (table.header.size() < columns) {
        table.header.append(QString());
    }
    while (table.alignments.size() < columns) {
        table.alignments.append(TableAlignment::Default);
    }
    for (QStringList& row : table.rows) {
        while (row.size() < columns) {
            row.append(QString());
        }
    }
}

} // namespace

bool isChartLine(const QString& line)
{
    int i = 0;
    while (i < line.size() && isBlank(line.at(i))) {
        ++i;
    }
    return QStringView(line).mid(i).startsWith(QLatin1String("Chart:"));
}

// E.g. "| a | b |" gives [a, b], "a|b" gives [a, b], "|" gives one empty cell, and "a \| b" holds
// no unescaped pipe and gives nothing.
std::optional<QStringList> rowCells(const QString& line)
{
    int from = 0;
    int to = int(line.size());
    while (from < to && isBlank(line.at(from))) {
        ++from;
    }
    while (to > from && isBlank(line.at(to - 1))) {
        --to;
    }
    QStringList cells;
    QString cell;
    bool anyPipe = false;
    for (int i = from; i < to; ++i) {
        const QChar c = line.at(i);
        // Only a backslash right before a pipe escapes; any other backslash stays in the cell.
        if (c == QLatin1Char('\\') && i + 1 < to && line.at(i + 1) == QLatin1Char('|')) {
            cell.append(QLatin1Char('|'));
            ++i;
        } else if (c == QLatin1Char('|')) {
            anyPipe = true;
            // A pipe that opens the line only marks its edge.
            if (i != from) {
                cells.append(cell.trimmed());
            }
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    if (!anyPipe) {
        return std::nullopt;
    }
    // A pipe that closes the line only marks its edge; a lone pipe is one empty cell.
    const bool closedByPipe = to > from && line.at(to - 1) == QLatin1Char('|') &&
                              !(to - 2 >= from && line.at(to - 2) == QLatin1Char('\\'));
    if (!closedByPipe || cells.isEmpty()) {
        cells.append(cell.trimmed());
    }
    return cells;
}

std::optional<QList<TableAlignment>> delimiterRow(const QString& line)
{
    const std::optional<QStringList> cells = rowCells(line);
    if (!cells) {
        return std::nullopt;
    }
    QList<TableAlignment> alignments;
    // One cell that is not dashes with optional colons rejects the whole row.
    for (const QString& cell : *cells) {
        const std::optional<TableAlignment> alignment = delimiterCell(cell);
        if (!alignment) {
            return std::nullopt;
        }
        alignments.append(*alignment);
    }
    return alignments;
}

QList<StatementBlock> blocks(const QStringList& lines)
{
    QList<StatementBlock> result;
    const auto points = [&](int line) -> StatementBlock& {
        // Consecutive plain lines join the last points run; after a table a new run starts at the
        // current line.
        if (result.isEmpty() || result.last().kind != StatementBlock::Kind::Points) {
            StatementBlock block;
            block.firstLine = line;
            result.append(block);
        }
        return result.last();
    };
    int i = 0;
    const int count = int(lines.size());
    while (i < count) {
        if (!startsTable(lines, i)) {
            points(i).lines.append(lines.at(i));
            ++i;
            continue;
        }
        StatementBlock block;
        block.kind = StatementBlock::Kind::Table;
        PlanTable& table = block.table;
        table.firstLine = i;
        block.firstLine = i;
        // startsTable has already read both lines as a row and a delimiter row, so these optionals
        // hold values.
        table.header = *rowCells(lines.at(i));
        table.alignments = *delimiterRow(lines.at(i + 1));
        int j = i + 2;
        // The line that ends the body, a chart line or one without a pipe, is not consumed: the
        // outer loop takes it next, where it may join points or open another table.
        while (j < count && !isChartLine(lines.at(j))) {
            std::optional<QStringList> cells = rowCells(lines.at(j));
            if (!cells) {
                break;
            }
            table.rows.append(*std::move(cells));
            ++j;
        }
        // E.g. header at 4, delimiter at 5, rows at 6 and 7, stop at 8: lineCount 4.
        table.lineCount = j - i;
        widen(table);
        result.append(block);
        i = j;
    }
    return result;
}

bool holdsTable(const QStringList& lines)
{
    // i + 1 stops at the second-last line, as a table needs a delimiter row below its header.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // Only a line with a pipe can open a table; most statements have none at all.
        if (lines.at(i).contains(QLatin1Char('|')) && startsTable(lines, i)) {
            return true;
        }
    }
    return false;
}

} // namespace deckwright::PlanTables
