/*
 * Data-driven Qt tests for how charts attach to tables and how a timeline is laid out. chartLines
 * splits each statement into lines, builds blocks with PlanTables::blocks and passes them through
 * withCharts. It then counts blocks that carry a chart, gathers the lines of Points blocks and
 * checks the first reported problem by prefix. timelineStaysInsideInRowOrder lays out a given
 * number of rows in a fixed rectangle and checks three things: the line count, that every mark
 * stays inside the area, and that marks follow row order.
 */
#include "generator/ChartPlacement.h"

#include <QTest>

using namespace deckwright;
using namespace deckwright::LessonPlan;

class TestChartPlacement : public QObject
{
    Q_OBJECT

private slots:
    void chartLines_data();
    void chartLines();
    void timelineStaysInsideInRowOrder_data();
    void timelineStaysInsideInRowOrder();
};

void TestChartPlacement::chartLines_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("charts");
    // The lines left as points, joined by "/", and the start of the first message.
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("problem");

    const QString table = QStringLiteral("a|b\n|---|---|\nx|1\ny|2\n");
    QTest::newRow("chart line taken") << table + "Chart: bar\nafter" << 1 << "after"
                                      << "";
    QTest::newRow("unknown kind") << table + "Chart: donut" << 0 << ""
                                  << "line 5, \"Chart: donut\": the chart kind \"donut\" is not known";
    QTest::newRow("second chart line") << table + "Chart: pie\nChart: bar" << 1 << "Chart: bar"
                                       << "line 6, \"Chart: bar\": a table takes one chart line";
    QTest::newRow("no table above") << "before\nChart: pie" << 0 << "before/Chart: pie"
                                    << "line 2, \"Chart: pie\": no table right above it";
    // The text "n/a" in row 2, column "b" stops the chart, so no chart is counted and no points
    // remain.
    QTest::newRow("not a number") << "a|b\n|---|---|\nx|1\ny|n/a\nChart: line" << 0 << ""
                                  << "line 5, \"Chart: line\": row 2, cell \"b\": \"n/a\" is not a number";
}

void TestChartPlacement::chartLines()
{
    QFETCH(QString, statement);
    QStringList problems;
    const QList<StatementBlock> blocks = withCharts(PlanTables::blocks(statement.split(u'\n')), &problems);
    int charts = 0;
    QStringList points;
    for (const StatementBlock& block : blocks) {
        charts += block.chart ? 1 : 0;
        if (block.kind == StatementBlock::Kind::Points) {
            points += block.lines;
        }
    }
    QTEST(charts, "charts");
    QTEST(points.join(u'/'), "points");
    QFETCH(QString, problem);
    // Only the prefix is compared, so messages may carry more text. value(0) yields an empty
    // string when nothing was reported, which matches an empty expectation.
    QCOMPARE(problems.value(0).left(problem.size()), problem);
    QCOMPARE(problems.size(), problem.isEmpty() ? 0 : 1);
}

void TestChartPlacement::timelineStaysInsideInRowOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lines");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("five") << 5 << 1;
    QTest::newRow("eight") << 8 << 1;
    // Eight rows are expected to fit on one line, and the ninth wraps onto a second.
    QTest::newRow("nine wrap") << 9 << 2;
    QTest::newRow("most") << 24 << 3;
}

void TestChartPlacement::timelineStaysInsideInRowOrder()
{
    QFETCH(int, rows);
    const om::Rectangle area{40, 200, 700, 240};
    const TimelineLayout layout = layOutTimeline(rows, area, 0.6f);
    QTEST(int(layout.lines.size()), "lines");
    QCOMPARE(layout.marks.size(), rows);
    const auto inside = [&](const om::Rectangle& r) {
        // The 0.01 margin absorbs float rounding at the area's edges.
        return r.left >= area.left - 0.01 && r.top >= area.top - 0.01 && r.width > 0 && r.height > 0 &&
               r.left + r.width <= area.left + area.width + 0.01 && r.bottom() <= area.bottom() + 0.01;
    };
    for (int row = 0; row < rows; ++row) {
        const TimelineLayout::Mark& mark = layout.marks.at(row);
        QVERIFY(inside(mark.marker) && inside(mark.when) && inside(mark.what));
        // Within a mark, the date sits above the marker and the marker above the text; touching
        // edges pass.
        QVERIFY(mark.when.bottom() <= mark.marker.top && mark.marker.bottom() <= mark.what.top);
        // Left to right on a line; a wrapped row starts the next line further down.
        if (row > 0) {
            const TimelineLayout::Mark& before = layout.marks.at(row - 1);
            QVERIFY(mark.marker.left > before.marker.left || mark.marker.top > before.marker.top);
        }
    }
}

QTEST_APPLESS_MAIN(TestChartPlacement)
#include "test_chart_placement.moc"
