#include "plan/PlanSections.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace deckwright;

class TestPlanSections : public QObject
{
    Q_OBJECT

private slots:
    void guidanceTextShape_data();
    void guidanceTextShape();
    void guidanceLinesFollowConventions();
    void keysCaptionsAndRange();
};

void TestPlanSections::guidanceTextShape_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("length");
    // Line count and length (UTF-16 units, CR LF included) of each outline, first strip then
    // second: a dropped, doubled or mistyped character or line break changes one of them.
    const int shapes[16][2] = {{2, 130}, {1, 40},  {3, 161}, {4, 235}, {2, 53},  {5, 209}, {4, 135}, {4, 165},
                               {4, 103}, {7, 233}, {5, 165}, {5, 232}, {4, 224}, {6, 228}, {4, 94},  {3, 87}};
    for (int i = 0; i < 16; ++i) {
        QTest::addRow("%s %d", i < 8 ? "first" : "second", i % 8) << i << shapes[i][0] << shapes[i][1];
    }
}

void TestPlanSections::guidanceTextShape()
{
    QFETCH(int, section);
    QFETCH(int, lineCount);
    QFETCH(int, length);
    const PlanStrip strip = section < 8 ? PlanStrip::First : PlanStrip::Second;
    const QString text = PlanSections::guidanceText(strip, section % 8);
    QCOMPARE(text.size(), length);
    // Every break is a whole CR LF: no CR or LF stands alone.
    QCOMPARE(text.count(QLatin1String("\r\n")), lineCount - 1);
    QCOMPARE(text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n')), 2 * (lineCount - 1));
    QCOMPARE(PlanSections::find(strip, section % 8)->guidanceText, text);
}

void TestPlanSections::guidanceLinesFollowConventions()
{
    QSet<QString> texts;
    int nonAscii = 0;
    for (const PlanSection& section : PlanSections::all()) {
        texts.insert(section.guidanceText);
        for (const QString& line : section.guidanceText.split(QLatin1String("\r\n"))) {
            QVERIFY2(!line.isEmpty() && line.trimmed() == line, qPrintable(section.key + u':' + line));
            QVERIFY2(!line.startsWith(u'-') || line.startsWith(QLatin1String("- ")), qPrintable(line));
            // Long lines are kept as pieces in the source; a join that lost or doubled a space shows here.
            QVERIFY2(!line.contains(QLatin1String("  ")), qPrintable(line));
            QVERIFY2(!line.contains(QRegularExpression(QStringLiteral(",\\S"))), qPrintable(line));
        }
        for (const QChar c : section.guidanceText) {
            if (c.unicode() > 0x7f) {
                ++nonAscii;
                QCOMPARE(c, QChar(0x2019));
                QCOMPARE(section.key, QStringLiteral("FirstStatementMkt_2"));
            }
        }
    }
    QCOMPARE(nonAscii, 1);
    // Two sections open with the same heading, yet no two texts are alike.
    QCOMPARE(texts.size(), 16);
}

void TestPlanSections::keysCaptionsAndRange()
{
    // Every statement lands on its own slide, 2 to 17 in catalogue order, in the shape whose name
    // the template bears; a wrong name sends a statement nowhere.
    int slide = 2;
    for (const PlanSection& section : PlanSections::all()) {
        QCOMPARE(section.slide, slide++);
        const QString shape =
            section.key == QLatin1String("FirstStatementMkt_0")   ? QStringLiteral("Rectangle 98")
            : section.key == QLatin1String("FirstStatementMkt_2") ? QStringLiteral("Rectangle 18")
                                                                  : QStringLiteral("Rectangle 3");
        QCOMPARE(section.shapeName, shape);
    }
    for (const PlanSection& section : PlanSections::all()) {
        const QString prefix = section.strip == PlanStrip::First ? QStringLiteral("FirstStatementMkt_")
                                                                 : QStringLiteral("SecondStatementMkt_");
        QCOMPARE(section.key, prefix + QString::number(section.index));
        QCOMPARE(PlanSections::key(section.strip, section.index), section.key);
        QCOMPARE(PlanSections::captions(section.strip).at(section.index), section.caption);
    }
    QCOMPARE(PlanSections::captions(PlanStrip::First).at(6), QStringLiteral("Launch  Strategies"));
    QCOMPARE(PlanSections::captions(PlanStrip::First).at(4), QStringLiteral("Communication Strategies"));
    QCOMPARE(PlanSections::captions(PlanStrip::Second).at(4), QStringLiteral("Vertical Markets/Segments"));
    for (int outside : {-1, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        QVERIFY(!PlanSections::find(PlanStrip::First, outside).has_value());
        QVERIFY(!PlanSections::find(PlanStrip::Second, outside).has_value());
        QVERIFY(PlanSections::guidanceText(PlanStrip::Second, outside).isEmpty());
    }
}

QTEST_APPLESS_MAIN(TestPlanSections)
#include "test_plan_sections.moc"
