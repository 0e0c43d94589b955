/*
 * Tests LessonPlan::placeTables. It takes statement lines that mix text points, pipe tables and
 * "Chart:" lines and places them on a fake slide whose first shape is the body frame. drawn and
 * describe flatten the slide into a compact string that is compared with the expected layout. The
 * test also checks which lines were reported, how many overflow notices the callback received, and
 * that each table row survives. The expected row count is recomputed independently through
 * PlanTables::blocks and withCharts. Finally it checks that shapes stack top to bottom inside the
 * frame's width. init installs a no-op pause hook, so pauses inside placement return immediately.
 */
#include "generator/ChartPlacement.h"
#include "generator/Pause.h"
#include "generator/TablePlacement.h"
#include "shell/ErrorReport.h"
#include "support/FakeObjectModel.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"

#include <QTest>

using namespace deckwright;
using namespace deckwright::fake;

namespace {

// A shape the slide drew: "chart[type|title|categories|first series]", "group[...]" of its
// shapes, "-" a line, "o" a marker and a text box its text; empty for a text shape or a table.
QString drawn(FakeShape& shape)
{
    // Charts are checked first; only the first series' values are printed, joined by commas.
    if (const auto& chart = shape.fakeChart()) {
        QStringList values;
        for (const double value : chart->values.value(0)) {
            values << QString::number(value);
        }
        // Indexed by the chart type's integer value, so this list's order must follow that
        // numbering.
        static const QStringList types{"Pie", "Bar", "Column", "Line"};
        return QStringLiteral("chart[%1|%2|%3|%4]")
            .arg(types.at(int(chart->type)), chart->title, chart->categories.join(QLatin1Char(',')),
                 values.join(QLatin1Char(',')));
    }
    if (shape.fakeKind() == QLatin1String("group")) {
        QStringList members;
        // Recurses, so a group nested in a group prints as nested brackets.
        for (const auto& member : shape.fakeMembers()) {
            members << drawn(*member);
        }
        return QStringLiteral("group[%1]").arg(members.join(QLatin1Char(',')));
    }
    if (shape.fakeKind() == QLatin1String("line")) {
        return QStringLiteral("-");
    }
    if (shape.fakeKind() == QLatin1String("oval")) {
        return QStringLiteral("o");
    }
    // Any kind not handled above gives an empty string, which tells describe to try the table or
    // text branches.
    return shape.fakeKind() == QLatin1String("textbox") ? shape.body().paragraphTexts().join(QLatin1Char('/'))
                                                        : QString();
}

// The shapes of the slide in order: "body[a/b]" for a text shape's paragraphs (the empty one
// after the last line left out), "table[h1,h2;1,2|LR]" for a table's rows and its body cells'
// alignments (D for none set), and what drawn() says of a chart or a group.
QString describe(const FakeSlide& slide)
{
    QStringList shapes;
    // Shapes are numbered from 1, and shape 1 is the body frame the placement starts from.
    for (int i = 1; i <= slide.shapeCount(); ++i) {
        const auto shape = slide.fakeShape(i);
        if (const QString chartOrGroup = drawn(*shape); !chartOrGroup.isEmpty()) {
            shapes << chartOrGroup;
            continue;
        }
        if (const auto table = shape->fakeTable()) {
            QStringList rows;
            for (const QStringList& row : table->texts()) {
                rows << row.join(QLatin1Char(','));
            }
            QString alignments;
            for (int column = 1; column <= table->columnWidths().size(); ++column) {
                // The alignment is taken from the first paragraph of each cell in the last row,
                // not the header. For example, the pricing separator ":--|:-:|--:" reads as LCR.
                const auto alignment =
                    table->cellShape(table->texts().size(), column)->paragraphs().first().alignment;
                // An unset optional means no alignment was applied and prints as D.
                alignments += !alignment                                     ? u'D'
                              : *alignment == om::ParagraphAlignment::Right  ? u'R'
                              : *alignment == om::ParagraphAlignment::Center ? u'C'
                                                                             : u'L';
            }
            shapes << QStringLiteral("table[%1|%2]").arg(rows.join(QLatin1Char(';')), alignments);
            continue;
        }
        QStringList texts = shape->body().paragraphTexts();
        // A trailing empty paragraph is dropped only when others exist, so a body emptied by a
        // leading table still prints as "body[]".
        if (texts.size() > 1 && texts.last().isEmpty()) {
            texts.removeLast();
        }
        // The first shape is labelled body; any later text shape is a copy made for points that
        // follow a table.
        shapes << QStringLiteral("%1[%2]").arg(i == 1 ? QStringLiteral("body") : QStringLiteral("copy"),
                                               texts.join(QLatin1Char('/')));
    }
    return shapes.join(QLatin1Char(' '));
}

} // namespace

class TestTablePlacement : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A no-op hook makes every Pause inside placement return without waiting, keeping the test
        // fast.
        LessonPlan::setPauseHook([](float) {});
    }
    void cleanup() { LessonPlan::setPauseHook(nullptr); }
    void runsStackInsideTheFrame_data();
    void runsStackInsideTheFrame();
};

void TestTablePlacement::runsStackInsideTheFrame_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("shapes");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QList<int>>("reported");

    const QString pricing =
        QStringLiteral("Compare:\n- with rivals\n| Plan | Seats | Price |\n|:--|:-:|--:|\n"
                       "| Basic | 1 | 9.00 |\n| Team | 5 | 39.00 |\n| Firm | 50 | 290.00 |");
    QTest::newRow("points then a 3x4 table")
        << pricing
        << "body[Compare:/\t- with rivals] "
           "table[Plan,Seats,Price;Basic,1,9.00;Team,5,39.00;Firm,50,290.00|LCR]"
        << false << QString() << QList<int>{};
    // A table without outer pipes is still recognised.
    QTest::newRow("table first empties the body, points after go in a copy")
        << "a|b\n-|-\n1|2\nAfter"
        << "body[] table[a,b;1,2|DD] copy[After]" << false << QString() << QList<int>{};
    QTest::newRow("tables stack in order")
        << "x|y\n-|-:\n1|2\nBetween\n|z|\n|-|\n|3|"
        << "body[] table[x,y;1,2|DR] copy[Between] table[z;3|D]" << false << QString() << QList<int>{};
    QString tall = QStringLiteral("Tall\nn|v\n-|-");
    // With the header, 200 rows add up to 201 table rows, far more than the frame can hold, which
    // forces an overflow.
    for (int i = 0; i < 200; ++i) {
        tall += QStringLiteral("\nrow %1|%1").arg(i);
    }
    QTest::newRow("200 rows overflow, every row still written")
        << tall << QString() << true << QString() << QList<int>{};
    // The header line is reused as the single data row, giving a 40-column, 2-row table.
    QString wide = QStringLiteral("%1\n%2\n%1")
                       .arg(QStringLiteral("|c").repeated(40), QStringLiteral("|-").repeated(40));
    QTest::newRow("40 columns stay inside the frame's width")
        << wide << QString() << false << QString() << QList<int>{};
    QTest::newRow("a failed table is reported, points after still written")
        << "a|b\n-|-\n1|2\nAfter"
        << "body[] copy[After]" << false << "Slide.addTable" << QList<int>{110, 112, 114, 116, 116};
    QTest::newRow("a failed copy is reported, the table still written")
        << "Before\na|b\n-|-\n1|2\nAfter"
        << "body[Before] table[a,b;1,2|DD]" << false << "Shape.duplicate" << QList<int>{120, 122, 124};
    const QString shares =
        QStringLiteral("Share\n|Channel|Share|\n|-|-:|\n|Retail|60%|\n|Online|40%|\nChart: pie | By channel");
    QTest::newRow("a pie takes the table's place")
        << shares << "body[Share] chart[Pie|By channel|Retail,Online|60,40]" << false << QString()
        << QList<int>{};
    // When the chart fails, the table is placed instead and one line is reported.
    QTest::newRow("a chart the program cannot make leaves the table, said")
        << shares << "body[Share] table[Channel,Share;Retail,60%;Online,40%|DR]" << false << "Slide.addChart"
        << QList<int>{108};
    QTest::newRow("a timeline is one group: a line, then a marker and two labels per row")
        << "|When|What|\n|-|-|\n|Q1|Pilot|\n|Q2|Launch|\nChart: timeline"
        << "body[] group[-,o,Q1,Pilot,o,Q2,Launch]" << false << QString() << QList<int>{};
}

void TestTablePlacement::runsStackInsideTheFrame()
{
    QFETCH(QString, statement);
    QFETCH(QString, shapes);
    QFETCH(bool, overflows);
    QFETCH(QString, failing);
    QFETCH(QList<int>, reported);

    ScriptedMessageSeam seam;
    auto office = std::make_shared<FakeOffice>();
    auto slide = FakeSlide::create(office, 12);
    auto body = slide->addShape(QStringLiteral("Rectangle 3"), QStringLiteral("Template text"));
    const om::Rectangle frame = body->fakeRectangle();
    if (!failing.isEmpty()) {
        office->failOn(failing, 0);
    }
    int told = 0;
    const QStringList lines = statement.split(u'\n');
    // The callback counts overflow notices; its argument is ignored.
    LessonPlan::placeTables(lines, body, [&](const LessonPlan::SectionLayout&) { ++told; });

    QCOMPARE(test::reportedLines(seam, kLocationPlaceTables), reported);
    // An overflow must be reported exactly once, and never otherwise.
    QCOMPARE(told, overflows ? 1 : 0);
    // Rows with an empty expected layout check only the counts and the geometry.
    if (!shapes.isEmpty()) {
        QCOMPARE(describe(*slide), shapes);
    }
    // Nothing is lost: every row of every table is there.
    int rows = 0;
    for (const auto& table : slide->fakeTables()) {
        rows += int(table->texts().size());
        // Every placed table must have its first-row flag set.
        QVERIFY(table->firstRow());
    }
    // A table shown as a chart is not a table too, unless the chart cannot be made.
    int expectedRows = 0;
    QStringList problems;
    for (const StatementBlock& block : LessonPlan::withCharts(PlanTables::blocks(lines), &problems)) {
        const bool charted = block.chart && failing != QLatin1String("Slide.addChart");
        expectedRows +=
            block.kind == StatementBlock::Kind::Table && !charted ? int(block.table.rows.size()) + 1 : 0;
    }
    // When adding a table fails, no table appears at all.
    QCOMPARE(rows, failing == "Slide.addTable" ? 0 : expectedRows);
    // Each shape lies below the one before, never wider than the frame, and inside it unless
    // the section overflows.
    double bottom = frame.top;
    for (int i = 1; i <= slide->shapeCount(); ++i) {
        const om::Rectangle r = slide->fakeShape(i)->fakeRectangle();
        QVERIFY2(r.top >= bottom - 0.01, qPrintable(QStringLiteral("shape %1 overlaps").arg(i)));
        // Width must stay within the frame even when the section overflows vertically.
        QVERIFY(r.left >= frame.left && r.left + r.width <= frame.left + frame.width + 0.01);
        // Only overflowing sections may run past the frame's bottom.
        QVERIFY(overflows || r.bottom() <= frame.bottom() + 0.01);
        bottom = r.bottom();
    }
}

QTEST_GUILESS_MAIN(TestTablePlacement)
#include "test_table_placement.moc"
