/*
 * Runs PlanTables::blocks on a statement's lines and checks how it splits them into runs of plain
 * points and pipe tables. Each run is written as one line of text and compared with the expected
 * text of its data row. The rows cover tables with and without outer pipes, alignment markers,
 * escaped pipes, ragged rows, and lines that look like tables but have no delimiter row. Each row
 * also checks that holdsTable agrees with whether any table was found, and that the runs cover the
 * lines in order with no gap or overlap.
 */
#include "plan/PlanTable.h"

#include <QTest>

using namespace deckwright;

namespace {

// One run per line of the description: "points 0: a / b" or "table 2+4 LCR: h1 / h2 ; c1 / c2".
QString describe(const QList<StatementBlock>& blocks)
{
    QStringList out;
    for (const StatementBlock& block : blocks) {
        if (block.kind == StatementBlock::Kind::Points) {
            out << QStringLiteral("points %1: %2")
                       .arg(block.firstLine)
                       .arg(block.lines.join(QLatin1String(" / ")));
            continue;
        }
        const PlanTable& t = block.table;
        QString aligns;
        // Only explicit left, center and right alignments get their own letter; the data rows show
        // that a plain "---" or "-" cell comes out as D.
        for (const TableAlignment a : t.alignments) {
            aligns += QLatin1Char(a == TableAlignment::Left     ? 'L'
                                  : a == TableAlignment::Center ? 'C'
                                  : a == TableAlignment::Right  ? 'R'
                                                                : 'D');
        }
        // The header goes first, and the body rows follow after " ; ". An empty cell leaves two
        // spaces around its slash, as in " /  ; 1 / 2".
        QStringList rows{t.header.join(QLatin1String(" / "))};
        for (const QStringList& row : t.rows) {
            rows << row.join(QLatin1String(" / "));
        }
        out << QStringLiteral("table %1+%2 %3: %4")
                   .arg(t.firstLine)
                   .arg(t.lineCount)
                   .arg(aligns, rows.join(QLatin1String(" ; ")));
    }
    // With no runs the join is an empty string, which is what the "no lines" row expects.
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestPlanTable : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
};

void TestPlanTable::blocks_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("points only") << "a\n- b"
                                 << "points 0: a / - b";
    // A null statement becomes an empty line list, not a list holding one empty line.
    QTest::newRow("no lines") << QString() << QString();
    QTest::newRow("outer pipes, alignments")
        << "| Plan | Seats | Price |\n|:---|:---:|---:|\n| Basic | 1 | 9 |\n| Team | 5 | 39 |"
        << "table 0+4 LCR: Plan / Seats / Price ; Basic / 1 / 9 ; Team / 5 / 39";
    QTest::newRow("no outer pipes, default alignment") << "a | b\n--- | ---\n1 | 2"
                                                       << "table 0+3 DD: a / b ; 1 / 2";
    QTest::newRow("points around, stacked tables") << "Before\n|a|b|\n|-|-|\n|1|2|\nMiddle\nx|y\n-|-\nAfter"
                                                   << "points 0: Before\ntable 1+3 DD: a / b ; 1 / 2\npoints "
                                                      "4: Middle\ntable 5+2 DD: x / y\npoints 7: After";
    // The empty line ends the table and becomes a point line of its own, shown as the empty text
    // before " / 3|4". The line "3|4" stays a point because no delimiter row follows it.
    QTest::newRow("table ends at a line without pipe or an empty line")
        << "a|b\n-|-\n1|2\n\n3|4"
        << "table 0+3 DD: a / b ; 1 / 2\npoints 3:  / 3|4";
    QTest::newRow("escaped pipe, trimmed cells, tabs") << "  | a \\| b |\tc\t|\n|---|---|\n| x\\|y |  z  |"
                                                       << "table 0+3 DD: a | b / c ; x|y / z";
    QTest::newRow("wide row widens the header") << "a|b\n-|-\n1|2|3"
                                                << "table 0+3 DDD: a / b /  ; 1 / 2 / 3";
    // The line "1" has no pipe, so the table stops after two lines and "1" starts a run of points.
    QTest::newRow("short row gets empty cells") << "a|b|c\n-|-|-:\n1"
                                                << "table 0+2 DDR: a / b / c\npoints 2: 1";
    QTest::newRow("short row with a pipe") << "a|b|c\n-|-|-:\n|1|"
                                           << "table 0+3 DDR: a / b / c ; 1 /  / ";
    QTest::newRow("empty header cells") << "| | |\n|-|-|\n|1|2|"
                                        << "table 0+3 DD:  /  ; 1 / 2";
    // A delimiter row with no header line above it does not make a table.
    QTest::newRow("only a delimiter row") << "|---|---|"
                                          << "points 0: |---|---|";
    QTest::newRow("no delimiter row") << "a | b\n1 | 2"
                                      << "points 0: a | b / 1 | 2";
    QTest::newRow("lone pipe line") << "|\nnext"
                                    << "points 0: | / next";
    QTest::newRow("delimiter without pipe is a sub-point") << "a | b\n---"
                                                           << "points 0: a | b / ---";
    QTest::newRow("delimiter cell with other text") << "a|b\n-|-x"
                                                    << "points 0: a|b / -|-x";
    // An escaped pipe is not a column break, so the first line is not a header row.
    QTest::newRow("escaped pipe only is no row") << "a \\| b\n-|-"
                                                 << "points 0: a \\| b / -|-";
    // Once the table has ended, a line that starts with "Chart:" stays a point even though it
    // holds a pipe.
    QTest::newRow("chart line after a table stays a point")
        << "a|b\n-|-\n1|2\nChart: bar | Sales"
        << "table 0+3 DD: a / b ; 1 / 2\npoints 3: Chart: bar | Sales";
    QTest::newRow("control characters stay in cells") << "a|b\n-|-\n\x01|\x7f"
                                                      << "table 0+3 DD: a / b ; \x01 / \x7f";
}

void TestPlanTable::blocks()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    // Splitting a null or empty string would give one empty line, so the null case is mapped to an
    // empty list to match the "no lines" row.
    const QStringList lines = statement.isNull() ? QStringList() : statement.split(QLatin1Char('\n'));
    const QList<StatementBlock> blocks = PlanTables::blocks(lines);
    QCOMPARE(describe(blocks), expected);
    QCOMPARE(PlanTables::holdsTable(lines), expected.contains(QLatin1String("table ")));
    // Every line lands in exactly one run, in order.
    int next = 0;
    for (const StatementBlock& block : blocks) {
        QCOMPARE(block.firstLine, next);
        next += block.kind == StatementBlock::Kind::Table ? block.table.lineCount : int(block.lines.size());
    }
    QCOMPARE(next, int(lines.size()));
}

QTEST_APPLESS_MAIN(TestPlanTable)
#include "test_plan_table.moc"
