#include "generator/libreoffice/TextPositionMap.h"

#include <QTest>

using deckwright::libreoffice::OfficeSpan;
using deckwright::libreoffice::TextPositionMap;
using deckwright::libreoffice::toOfficeText;

Q_DECLARE_METATYPE(OfficeSpan)

namespace {

// The office's form of a written line, as the placement writes it.
QString officeLine(const QString& prefix, const QString& line)
{
    return toOfficeText(prefix + line + QStringLiteral("\r\n"));
}

} // namespace

class TestTextPositionMap : public QObject
{
    Q_OBJECT

private slots:
    void span_data();
    void span();
    void rejectsLengthsBelowMinusOne();
    void everyPositionOfALongTextIsFound();
    void officeTextOfWrittenText_data();
    void officeTextOfWrittenText();
    void placementWritesOneParagraphPerLine_data();
    void placementWritesOneParagraphPerLine();
};

void TestTextPositionMap::span_data()
{
    QTest::addColumn<QString>("office");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<OfficeSpan>("expected");

    // Empty text: there is no character anywhere.
    QTest::newRow("empty, one character") << "" << 1 << -1 << OfficeSpan{0, 0};
    QTest::newRow("empty, five characters") << "" << 1 << 5 << OfficeSpan{0, 0};

    // "A\r\n" as presented: A at 1, CR at 2, LF at 3.
    QTest::newRow("letter") << "A\n" << 1 << -1 << OfficeSpan{0, 1};
    QTest::newRow("CR is the break") << "A\n" << 2 << -1 << OfficeSpan{1, 2};
    QTest::newRow("LF is the start of the next paragraph") << "A\n" << 3 << -1 << OfficeSpan{2, 2};
    QTest::newRow("past the end") << "A\n" << 4 << -1 << OfficeSpan{2, 2};
    QTest::newRow("far past the end") << "A\n" << 400 << 3 << OfficeSpan{2, 2};
    QTest::newRow("before the start counts as 1") << "AB" << 0 << 1 << OfficeSpan{0, 1};
    QTest::newRow("negative start counts as 1") << "AB" << -7 << -1 << OfficeSpan{0, 1};

    // "A\r\n\tB\r\n": after writing TAB B CR LF at the LF (3), the 3 characters from 3 are TAB B
    // and the break in front is not part of them.
    QTest::newRow("n characters from an LF follow the break") << "A\n\tB\n" << 3 << 2 << OfficeSpan{2, 4};
    QTest::newRow("zero characters at an LF") << "A\n\tB\n" << 3 << 0 << OfficeSpan{2, 2};
    QTest::newRow("n characters from a letter") << "A\n\tB\n" << 4 << 2 << OfficeSpan{2, 4};
    QTest::newRow("zero characters at a letter") << "AB" << 2 << 0 << OfficeSpan{1, 1};

    // Ranges that reach into a break: ending on the CR takes the break with it.
    QTest::newRow("across a break") << "AB\nCD" << 2 << 4 << OfficeSpan{1, 4};
    QTest::newRow("ending on the CR") << "AB\nCD" << 2 << 2 << OfficeSpan{1, 3};
    QTest::newRow("from a CR") << "AB\nCD" << 3 << 3 << OfficeSpan{2, 4};
    QTest::newRow("longer than the text") << "AB\nCD" << 4 << 99 << OfficeSpan{3, 5};
    QTest::newRow("consecutive empty paragraphs") << "\n\n" << 2 << -1 << OfficeSpan{1, 1};
    QTest::newRow("second break") << "\n\n" << 3 << 1 << OfficeSpan{1, 2};

    // A surrogate pair is one character to the office: no span may cut it in two.
    const QString smile = QStringLiteral("a\U0001F600b");
    QTest::newRow("one unit at a high surrogate") << smile << 2 << -1 << OfficeSpan{1, 3};
    QTest::newRow("starting at a low surrogate") << smile << 3 << -1 << OfficeSpan{1, 3};
    QTest::newRow("ending inside a pair") << smile << 1 << 2 << OfficeSpan{0, 3};
    QTest::newRow("whole pair") << smile << 2 << 2 << OfficeSpan{1, 3};
}

void TestTextPositionMap::span()
{
    QFETCH(QString, office);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(OfficeSpan, expected);
    const std::optional<OfficeSpan> actual = TextPositionMap(office).span(start, length);
    QVERIFY(actual.has_value());
    QCOMPARE(actual->begin, expected.begin);
    QCOMPARE(actual->end, expected.end);
}

void TestTextPositionMap::rejectsLengthsBelowMinusOne()
{
    QVERIFY(!TextPositionMap(QStringLiteral("abc")).span(1, -2).has_value());
    QVERIFY(!TextPositionMap(QString()).span(1, -100).has_value());
}

void TestTextPositionMap::everyPositionOfALongTextIsFound()
{
    // Places are looked for from whichever end is nearer; both halves must agree with the text.
    QString office;
    for (int i = 0; i < 40; ++i) {
        office += i % 4 == 3 ? QStringLiteral("\n") : QStringLiteral("\tline %1\n").arg(i);
    }
    // Where each presented position lies in the office's text, and whether it is a break's LF.
    QList<std::pair<int, bool>> places;
    for (int o = 0; o < office.size(); ++o) {
        places.append({o, false});
        if (office[o] == QLatin1Char('\n')) {
            places.append({o + 1, true});
        }
    }
    const int total = int(places.size());
    const TextPositionMap map(office);
    QCOMPARE(map.presentedLength(), total);
    for (int start = 1; start <= total; ++start) {
        const auto [at, atLf] = places[start - 1];
        QCOMPARE(map.span(start, -1), std::optional<OfficeSpan>(OfficeSpan{at, atLf ? at : at + 1}));
        for (const int length : {0, 1, 7}) {
            const int last = std::min(start - 1 + (atLf ? 1 : 0) + length, total);
            const int end = last == total ? int(office.size()) : places[last].first;
            QCOMPARE(map.span(start, length), std::optional<OfficeSpan>(OfficeSpan{at, end}));
        }
    }
}

void TestTextPositionMap::officeTextOfWrittenText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("office");
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\nb";
    QTest::newRow("LF then CR are two breaks") << "a\n\rb"
                                               << "a\n\nb";
    QTest::newRow("CR LF CR LF is one empty paragraph") << "a\r\n\r\nb"
                                                        << "a\n\nb";
    QTest::newRow("trailing line end") << "\tx\r\n"
                                       << "\tx\n";
    QTest::newRow("lone high surrogate")
        << QString(QChar(0xD83D)) + "x" << QString(QChar::ReplacementCharacter) + "x";
    QTest::newRow("lone low surrogate at the end")
        << "x" + QString(QChar(0xDE00)) << "x" + QString(QChar::ReplacementCharacter);
}

void TestTextPositionMap::officeTextOfWrittenText()
{
    QFETCH(QString, written);
    QFETCH(QString, office);
    QCOMPARE(toOfficeText(written), office);
}

void TestTextPositionMap::placementWritesOneParagraphPerLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("point and sub-point") << QStringList{"Positioning of product or service.",
                                                        "- Statement that distinctly defines the product."};
    QTest::newRow("one line") << QStringList{"Only"};
    QTest::newRow("empty lines") << QStringList{"", "a", "", ""};
    QTest::newRow("sub-points only") << QStringList{"-", "  - spaced", "-x"};
    QTest::newRow("surrogates") << QStringList{QStringLiteral("\U0001F600 smile"),
                                               QStringLiteral("- \U0001F600")};
}

// The placement's own procedure, run against the map alone: set p to 1, write each line with
// its line end into the range at p, size the n characters at p, then set p to the length of the
// text. Every line must become a paragraph of its own and each size step must cover exactly
// the line's characters (and its TAB), never a break.
void TestTextPositionMap::placementWritesOneParagraphPerLine()
{
    QFETCH(QStringList, lines);
    QString office;
    int p = 1;
    QStringList expectedParagraphs;
    for (const QString& line : lines) {
        const bool subPoint = line.trimmed().startsWith(QLatin1Char('-'));
        const QString prefix = subPoint ? QStringLiteral("\t") : QString();
        const OfficeSpan at = TextPositionMap(office).span(p, -1).value();
        QVERIFY2(at.isEmpty() || office.isEmpty(), "the range at p must not hold the previous break");
        office = office.left(at.begin) + officeLine(prefix, line) + office.mid(at.end);

        const int sized = int(line.size()) + (subPoint ? 1 : 0);
        const OfficeSpan size = TextPositionMap(office).span(p, sized).value();
        QCOMPARE(office.mid(size.begin, size.length()), prefix + line);

        p = TextPositionMap(office).presentedLength();
        expectedParagraphs << prefix + line;
    }
    expectedParagraphs << QString(); // the line end after the last line
    QCOMPARE(office.split(QLatin1Char('\n')), expectedParagraphs);
}

QTEST_APPLESS_MAIN(TestTextPositionMap)
#include "test_text_position_map.moc"
