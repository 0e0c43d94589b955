/*
 * Checks the fixed set of sixteen plan sections, eight per PlanStrip, that PlanSections hands out
 * by strip and index. A data-driven test pins each guidance text's line count, UTF-16 length and
 * first line, then confirms that find returns a section with the same text, strip and index. Walks
 * over all() hold every text to the line conventions, allow exactly one non-ASCII character,
 * rebuild each key from its strip prefix and index, and require the sixteen keys and texts to be
 * distinct. Indexes outside 0 to 7, up to both ends of int, find nothing.
 */
#include "editor/PlanSections.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace deckwright;

// Lets PlanStrip travel in a QVariant, which QTest::addColumn and QFETCH need for the strip
// column.
Q_DECLARE_METATYPE(deckwright::PlanStrip)

class TestPlanSections : public QObject
{
    Q_OBJECT

private slots:
    void guidanceTextShape_data();
    void guidanceTextShape();
    void guidanceTextsFollowLineConventions();
    void onlyNonAsciiCharacterIsTypographicApostrophe();
    void keysAreFormedFromPrefixAndIndex();
    void captionsAreInIndexOrder();
    void indexOutsideStripFindsNoSection_data();
    void indexOutsideStripFindsNoSection();
    void sharedOpeningHeadingDoesNotMakeTextsEqual();
};

// Builds one row per section, named from strip and index, such as "first 3" or "second 7", so a
// failing row says which outline broke.
void TestPlanSections::guidanceTextShape_data()
{
    QTest::addColumn<PlanStrip>("strip");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("firstLine");

    // Line counts and lengths in UTF-16 units (CR LF counted) of each outline: a dropped,
    // doubled or mistyped character or line break changes one of them.
    struct Row
    {
        PlanStrip strip;
        int index, lines, length;
        const char* firstLine;
    };
    const Row rows[] = {
        {PlanStrip::First, 0, 2, 130, "Market: past, present, & future"},
        {PlanStrip::First, 1, 1, 40, "Describe product/service being marketed."},
        {PlanStrip::First, 2, 3, 161, "The competitive landscape"},
        {PlanStrip::First, 3, 4, 235, "Positioning of product or service."},
        {PlanStrip::First, 4, 2, 53, "Messaging by audience."},
        {PlanStrip::First, 5, 5, 209, "Product packaging."},
        {PlanStrip::First, 6, 4, 135, "Launch plan."},
        {PlanStrip::First, 7, 4, 165, "Strategy & execution."},
        {PlanStrip::Second, 0, 4, 103, "Strategy & execution."},
        {PlanStrip::Second, 1, 7, 233, "Direct marketing."},
        {PlanStrip::Second, 2, 5, 165, "Pricing"},
        {PlanStrip::Second, 3, 5, 232, "Distribution strategy."},
        {PlanStrip::Second, 4, 4, 224, "Vertical market opportunities"},
        {PlanStrip::Second, 5, 6, 228, "International distribution"},
        {PlanStrip::Second, 6, 4, 94, "First year goals"},
        {PlanStrip::Second, 7, 3, 87, "18-month schedule highlights"},
    };
    for (const Row& row : rows) {
        const QByteArray name =
            QByteArray(row.strip == PlanStrip::First ? "first " : "second ") + QByteArray::number(row.index);
        QTest::newRow(name.constData())
            << row.strip << row.index << row.lines << row.length << QString::fromUtf8(row.firstLine);
    }
}

void TestPlanSections::guidanceTextShape()
{
    QFETCH(PlanStrip, strip);
    QFETCH(int, index);
    QFETCH(int, lineCount);
    QFETCH(int, length);
    QFETCH(QString, firstLine);

    const QString text = PlanSections::guidanceText(strip, index);
    // A text of n lines has n - 1 breaks: the row for First 5, with five lines, must hold exactly
    // four CR LF pairs.
    QCOMPARE(text.count(QLatin1String("\r\n")), lineCount - 1);
    // Every break is a whole CR LF: no CR or LF stands alone.
    QCOMPARE(text.count(QLatin1Char('\r')), lineCount - 1);
    QCOMPARE(text.count(QLatin1Char('\n')), lineCount - 1);
    // The size is in QChar units, so each CR LF pair counts two and the one typographic apostrophe
    // counts one.
    QCOMPARE(text.size(), length);
    const QStringList lines = text.split(QLatin1String("\r\n"));
    QCOMPARE(lines.size(), lineCount);
    // Splitting on CR LF leaves no break characters in the pieces, so the first piece compares as
    // plain text.
    QCOMPARE(lines.first(), firstLine);

    // find must agree with guidanceText and report back the strip and index it was asked for.
    const std::optional<PlanSection> section = PlanSections::find(strip, index);
    QVERIFY(section.has_value());
    QCOMPARE(section->guidanceText, text);
    QCOMPARE(section->strip, strip);
    QCOMPARE(section->index, index);
}

// Iterates all() instead of the fixed rows above, so every section the class returns is checked,
// not only the sixteen listed there.
void TestPlanSections::guidanceTextsFollowLineConventions()
{
    for (const PlanSection& section : PlanSections::all()) {
        const QString where = section.key;
        for (const QString& line : section.guidanceText.split(QLatin1String("\r\n"))) {
            // An empty piece means two breaks in a row, or a break at the start or end of the
            // text.
            QVERIFY2(!line.isEmpty(), qPrintable(where));
            // trimmed() also strips tabs, so no line may start with an indent or end in any
            // whitespace.
            QVERIFY2(line.trimmed() == line, qPrintable(where + QLatin1String(": ") + line));
            // A line starting with "-" is a bullet and always has its space after the dash.
            if (line.startsWith(QLatin1Char('-'))) {
                QVERIFY2(line.startsWith(QLatin1String("- ")), qPrintable(line));
            }
            // Texts are kept as pieces in the source; a join that lost or doubled a space shows here.
            QVERIFY2(!line.contains(QLatin1String("  ")), qPrintable(line));
            // A comma must be followed by whitespace or end the line: "past, present" passes,
            // "past,present" fails.
            QVERIFY2(!line.contains(QRegularExpression(QStringLiteral(",\\S"))), qPrintable(line));
        }
    }
}

void TestPlanSections::onlyNonAsciiCharacterIsTypographicApostrophe()
{
    // Every UTF-16 unit above 0x7F must be U+2019 and must sit in the section keyed
    // FirstStatementMkt_2; the total checked after the loop allows exactly one.
    int nonAscii = 0;
    for (const PlanSection& section : PlanSections::all()) {
        for (const QChar c : section.guidanceText) {
            if (c.unicode() > 0x7f) {
                ++nonAscii;
                QCOMPARE(c, QChar(0x2019));
                QCOMPARE(section.key, QStringLiteral("FirstStatementMkt_2"));
            }
        }
    }
    QCOMPARE(nonAscii, 1);
    QVERIFY(PlanSections::guidanceText(PlanStrip::First, 2)
                .contains(QStringLiteral("competitor\u2019s product")));
    // Within that text the ASCII apostrophe is absent too, so the possessive is written only with
    // U+2019.
    QVERIFY(!PlanSections::guidanceText(PlanStrip::First, 2).contains(QLatin1Char('\'')));
}

void TestPlanSections::keysAreFormedFromPrefixAndIndex()
{
    QSet<QString> keys;
    for (const PlanSection& section : PlanSections::all()) {
        // The expected key is rebuilt here from strip and index, e.g. Second with index 3 gives
        // SecondStatementMkt_3; both the stored key and PlanSections::key must match it.
        const QString expected = (section.strip == PlanStrip::First ? QStringLiteral("FirstStatementMkt_")
                                                                    : QStringLiteral("SecondStatementMkt_")) +
                                 QString::number(section.index);
        QCOMPARE(section.key, expected);
        QCOMPARE(PlanSections::key(section.strip, section.index), expected);
        keys.insert(section.key);
    }
    // Sixteen distinct keys prove that no two sections share one.
    QCOMPARE(keys.size(), 16);
    // The key comes from the index, never from the caption with its two spaces.
    QCOMPARE(PlanSections::find(PlanStrip::First, 6)->caption, QStringLiteral("Launch  Strategies"));
    QCOMPARE(PlanSections::find(PlanStrip::First, 6)->key, QStringLiteral("FirstStatementMkt_6"));
    // keyPrefix returns the same prefix the expected keys are built from.
    QCOMPARE(PlanSections::keyPrefix(PlanStrip::Second), QStringLiteral("SecondStatementMkt_"));
}

void TestPlanSections::captionsAreInIndexOrder()
{
    const QStringList first = PlanSections::captions(PlanStrip::First);
    const QStringList second = PlanSections::captions(PlanStrip::Second);
    QCOMPARE(first.size(), 8);
    QCOMPARE(second.size(), 8);
    QCOMPARE(first.at(0), QStringLiteral("Market Summary"));
    QCOMPARE(first.at(4), QStringLiteral("Communication Strategies"));
    QCOMPARE(first.at(7), QStringLiteral("Public Relations"));
    QCOMPARE(second.at(0), QStringLiteral("Advertising"));
    QCOMPARE(second.at(2), QStringLiteral("Pricing"));
    QCOMPARE(second.at(4), QStringLiteral("Vertical Markets/Segments"));
    QCOMPARE(second.at(7), QStringLiteral("Schedule"));
    // captions() and find() must agree index by index, so position i in the list is the caption of
    // section i.
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(PlanSections::find(PlanStrip::First, i)->caption, first.at(i));
        QCOMPARE(PlanSections::find(PlanStrip::Second, i)->caption, second.at(i));
    }
}

// Indexes are per strip, 0 to 7: 8 is one past the end, 16 is the combined count of both strips,
// and the int extremes are out of range as well.
void TestPlanSections::indexOutsideStripFindsNoSection_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("minus one") << -1;
    QTest::newRow("eight") << 8;
    QTest::newRow("sixteen") << 16;
    QTest::newRow("lowest int") << std::numeric_limits<int>::min();
    QTest::newRow("highest int") << std::numeric_limits<int>::max();
}

void TestPlanSections::indexOutsideStripFindsNoSection()
{
    QFETCH(int, index);
    QVERIFY(!PlanSections::find(PlanStrip::First, index).has_value());
    QVERIFY(!PlanSections::find(PlanStrip::Second, index).has_value());
    // An out-of-range index yields an empty guidance text rather than a failure.
    QVERIFY(PlanSections::guidanceText(PlanStrip::First, index).isEmpty());
}

void TestPlanSections::sharedOpeningHeadingDoesNotMakeTextsEqual()
{
    // Public Relations (First 7) and Advertising (Second 0) both begin with "Strategy &
    // execution.", as the shape rows show.
    const QString publicRelations = PlanSections::guidanceText(PlanStrip::First, 7);
    const QString advertising = PlanSections::guidanceText(PlanStrip::Second, 0);
    QCOMPARE(publicRelations.split(QLatin1String("\r\n")).first(),
             advertising.split(QLatin1String("\r\n")).first());
    QVERIFY(publicRelations != advertising);
    // No two sections share a guidance text, so a section's text always tells which one it is.
    QSet<QString> texts;
    for (const PlanSection& section : PlanSections::all()) {
        texts.insert(section.guidanceText);
    }
    QCOMPARE(texts.size(), 16);
}

QTEST_APPLESS_MAIN(TestPlanSections)
#include "TestPlanSections.moc"
