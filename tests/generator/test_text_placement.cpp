/*
 * Tests the text placer (LessonPlan::updateText), which writes statement lines into a shape's text
 * range, and LessonPlan::statementLines, which cuts a statement into those lines. Each test builds
 * a fresh Target in a fake object model, runs updateText, and then checks four things: the
 * paragraphs the fake shape holds, the operations the fake office recorded, the reports the
 * ScriptedMessageSeam caught, and the pauses captured by the hook that init installs. Failure
 * tests tell the fake office to fail on the nth call of one operation, then check which step
 * numbers were reported and that writing still went on. The pause and line-kind hooks are global
 * to LessonPlan, so cleanup clears them after every test.
 */
#include "generator/Pause.h"
#include "generator/StatementLines.h"
#include "generator/TextPlacement.h"
#include "shell/ErrorReport.h"
#include "support/FakeObjectModel.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"

#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

using namespace deckwright;
using namespace deckwright::fake;
using deckwright::LessonPlan::updateText;

namespace {

// In the failing-step test, every shown report must begin with this text followed by CRLF, so it
// has to match the text the fake office gives for a failure the test scripted.
const QString kFakeFailure = QStringLiteral("The fake office refused the call.");

// One shape on slide 12 holding two lines of template text, as generation finds it.
struct Target
{
    // Shared so the slide and shape can reach the same office, whose call log and selected slide
    // the tests read.
    std::shared_ptr<FakeOffice> office = std::make_shared<FakeOffice>();
    std::shared_ptr<FakeSlide> slide = FakeSlide::create(office, 12);
    std::shared_ptr<FakeShape> shape = slide->addShape(
        QStringLiteral("Rectangle 3"), QStringLiteral("Template line one\r\nTemplate line two"));
    // Filled in by the constructor from the shape, so it is the range updateText writes into.
    std::shared_ptr<om::TextRange> range;

    Target()
    {
        range = shape->textFrame()->textRange();
        // Clears the log so the textFrame and textRange calls made during setup are not counted or
        // searched by the tests.
        office->clearCalls();
    }
};

// A paragraph as "<bullet> <size> <text>": bullet is "bullet" for a visible plain bullet, "1." or
// "1)" for a numbered one, "plain" for none; the size is the one all its characters share (0 for
// none or mixed). Bold, italic and bold italic stretches are marked <b>, <i> and <bi>.
QString describe(const FakeParagraph& paragraph)
{
    QString bullet = QStringLiteral("plain");
    if (paragraph.bulletVisible) {
        // Unnumbered gives "bullet"; any type other than Numbered gives "bullet?", which no
        // expected row uses, so such a paragraph fails the comparison; Numbered gives "1)" with
        // the ArabicParenRight style and "1." with any other style.
        bullet = paragraph.bulletType == om::BulletType::Unnumbered           ? QStringLiteral("bullet")
                 : paragraph.bulletType != om::BulletType::Numbered           ? QStringLiteral("bullet?")
                 : paragraph.bulletStyle == om::BulletStyle::ArabicParenRight ? QStringLiteral("1)")
                                                                              : QStringLiteral("1.");
    }
    QString text;
    QString open;
    // The loop runs one step past the last character, where look is empty, so a stretch still open
    // is closed. Example: "ab" with only b bold gives "a", then "<b>b", then "</b>" at the end, so
    // the result is "a<b>b</b>".
    for (qsizetype i = 0; i <= paragraph.text.size(); ++i) {
        // QList::value returns false past the end, so characters with no recorded bold or italic
        // count as plain.
        const QString look = i == paragraph.text.size() ? QString()
                                                        : QString(paragraph.bold.value(i) ? "b" : "") +
                                                              (paragraph.italic.value(i) ? "i" : "");
        if (look != open) {
            text += (open.isEmpty() ? QString() : "</" + open + ">") +
                    (look.isEmpty() ? QString() : "<" + look + ">");
            open = look;
        }
        // At the extra final step, mid returns an empty string, so only the closing tag is added.
        text += paragraph.text.mid(i, 1);
    }
    // Turns tabs into a visible backslash-t so expected strings can show the tab that a sub-point
    // starts with.
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return QStringLiteral("%1 %2 %3").arg(bullet).arg(paragraph.uniformSize()).arg(text);
}

// The step numbers of the reports shown, checking that each names the text placer.
QList<int> reportedLines(const ScriptedMessageSeam& seam)
{
    // Each placer report carries a step number; an empty list means nothing was reported.
    return test::reportedLines(seam, kLocationUpdateText);
}

} // namespace

class TestTextPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesBecomeParagraphsByKind_data();
    void linesBecomeParagraphsByKind();
    void slideIsSelectedAndTemplateTextRemovedFirst_data();
    void slideIsSelectedAndTemplateTextRemovedFirst();
    void endsWithOneHalfSecondPause();
    void failingStepIsReportedAndEveryLineStillWritten_data();
    void failingStepIsReportedAndEveryLineStillWritten();
    void failingPointStepIsFollowedByTheNextPointStep();
    void failureWhileTestingTheKindWritesASubPoint();
    void missingTextRangeIsReportedNotACrash();
    void statementLines_data();
    void statementLines();

private:
    // Seconds of each pause requested during the current test, in order.
    QList<float> m_pauses;
    // Number of calls the watched office had logged when the last pause came; -1 if no pause came
    // or no office was watched.
    int m_callsAtPause = -1;
    // Set by a test that wants m_callsAtPause recorded; reset in cleanup so the next test watches
    // nothing.
    std::shared_ptr<FakeOffice> m_pausedOffice;
};

void TestTextPlacement::init()
{
    m_pauses.clear();
    m_callsAtPause = -1;
    // The hook captures this, so it must be cleared in cleanup before the test object goes on to
    // another test.
    LessonPlan::setPauseHook([this](float seconds) {
        m_pauses << seconds;
        if (m_pausedOffice) {
            m_callsAtPause = int(m_pausedOffice->calls().size());
        }
    });
}

void TestTextPlacement::cleanup()
{
    // Both hooks are global to LessonPlan; leaving them set would carry this test's behaviour into
    // the next one.
    LessonPlan::setPauseHook(nullptr);
    LessonPlan::setLineKindTest(nullptr);
    m_pausedOffice.reset();
}

void TestTextPlacement::linesBecomeParagraphsByKind_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("paragraphs");

    // A plain line becomes a point: visible bullet, size 24. A line starting with "-" becomes a
    // sub-point: no bullet, size 22, a leading tab, and the dash kept.
    QTest::newRow("point then sub-point")
        << QStringList{"Positioning of product or service.",
                       "- Statement that distinctly defines the product in its market and against its "
                       "competition over time."}
        << QStringList{
               "bullet 24 Positioning of product or service.",
               "plain 22 \\t- Statement that distinctly defines the product in its market and against "
               "its competition over time."};
    QTest::newRow("spaces before the dash stay after the tab")
        << QStringList{"Pricing", "   - Discounts "}
        << QStringList{"bullet 24 Pricing", "plain 22 \\t   - Discounts "};
    QTest::newRow("a dash alone is a sub-point, also as first line")
        << QStringList{"-", "Next"} << QStringList{"plain 22 \\t-", "bullet 24 Next"};
    // The en dash stays in the text, but a leading star or plus is removed. A lone "*" leaves a
    // bulleted paragraph with no characters, so it has no shared size: "bullet 0".
    QTest::newRow("en dash, star and plus are points, their marks not shown")
        << QStringList{"\u2013 Launch", "* Review", "+ Ship", "*"}
        << QStringList{"bullet 24 \u2013 Launch", "bullet 24 Review", "bullet 24 Ship", "bullet 0 "};
    QTest::newRow("indented star and plus are sub-points")
        << QStringList{"  * Online shop: 40%", "\t+ Stores"}
        << QStringList{"plain 22 \\tOnline shop: 40%", "plain 22 \\tStores"};
    // A number followed by "." or ")" and a space becomes a numbered paragraph with the mark
    // removed; "3.No space" has no space, so it stays a point with its text as written.
    QTest::newRow("numbered lists, either mark")
        << QStringList{"1. Announce", "12) Ship it", "3.No space"}
        << QStringList{"1. 24 Announce", "1) 24 Ship it", "bullet 24 3.No space"};
    QTest::newRow("bold, italic and both")
        << QStringList{"**Online** shop: *40%* and _more_", "- ***all*** of it", "1. a **b**"}
        << QStringList{"bullet 24 <b>Online</b> shop: <i>40%</i> and <i>more</i>",
                       "plain 22 \\t- <bi>all</bi> of it", "1. 24 a <b>b</b>"};
    // Underscores inside a word, a star followed by a space, backslash-escaped stars and an
    // unclosed "**" stay as text. The escaping backslashes are removed. A star pair inside a word
    // ("a*b*c") still makes italic.
    QTest::newRow("no emphasis inside words, after a star and space, or escaped")
        << QStringList{"snake_case_name and 2 * 3 * 4", "\\*not italic\\*", "**unclosed", "a*b*c"}
        << QStringList{"bullet 24 snake_case_name and 2 * 3 * 4", "bullet 24 *not italic*",
                       "bullet 24 **unclosed", "bullet 24 a<i>b</i>c"};
    // "*a**b*" reads as italic around the text "a**b"; the inner stars stay as text because they
    // are not closed before the italic ends.
    QTest::newRow("nested and mismatched marks")
        << QStringList{"*a **b** c*", "**a*", "*a**b*"}
        << QStringList{"bullet 24 <i>a </i><bi>b</bi><i> c</i>", "bullet 24 *<i>a</i>",
                       "bullet 24 <i>a**b</i>"};
    // Unlike the tab before "+" above, a tab before "-" is not padding, so the line stays a point
    // and keeps its tab.
    QTest::newRow("only spaces count as padding before the dash")
        << QStringList{"\t- Indented"} << QStringList{"bullet 24 \\t- Indented"};
    // An empty line has no characters and so no size; a line of spaces gets no bullet but is sized
    // 24 like a point.
    QTest::newRow("empty line and line of spaces have no bullet")
        << QStringList{"First", "", "   ", "- Sub"}
        << QStringList{"bullet 24 First", "plain 0 ", "plain 24    ", "plain 22 \\t- Sub"};
    QTest::newRow("sub-points in a row")
        << QStringList{"- a", "- b"} << QStringList{"plain 22 \\t- a", "plain 22 \\t- b"};
    QTest::newRow("one line") << QStringList{"Only point"} << QStringList{"bullet 24 Only point"};
}

// Runs one row of the table above. No report may be shown, and each line's paragraph must match
// its expected description.
void TestTextPlacement::linesBecomeParagraphsByKind()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, paragraphs);

    ScriptedMessageSeam seam;
    Target target;
    updateText(lines, target.range);

    QCOMPARE(reportedLines(seam), QList<int>());
    const QList<FakeParagraph>& written = target.shape->paragraphs();
    // Every line is one paragraph, and the line end after the last leaves an empty paragraph.
    QCOMPARE(written.size(), lines.size() + 1);
    QCOMPARE(written.last().text, QString());
    QStringList described;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        described << describe(written[i]);
    }
    QCOMPARE(described, paragraphs);
}

void TestTextPlacement::slideIsSelectedAndTemplateTextRemovedFirst_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one empty line") << QStringList{""};
    QTest::newRow("sub-point first") << QStringList{"- sub", "point"};
}

// The slide must be selected before any TextRange setter runs. The first setText, which clears the
// template text, must come next, with no other setter in between. For example, the sub-point row
// must not format anything before the template is gone.
void TestTextPlacement::slideIsSelectedAndTemplateTextRemovedFirst()
{
    QFETCH(QStringList, lines);

    ScriptedMessageSeam seam;
    Target target;
    updateText(lines, target.range);

    QCOMPARE(target.office->selectedSlide(), 12);
    const QStringList operations = target.office->operations();
    const qsizetype selected = operations.indexOf(QStringLiteral("Slide.select()"));
    QVERIFY(selected >= 0);
    for (qsizetype i = 0; i < selected; ++i) {
        QVERIFY2(!operations[i].startsWith(QStringLiteral("TextRange.set")), qPrintable(operations[i]));
    }
    const qsizetype emptied = operations.indexOf(QStringLiteral("TextRange.setText()"));
    QVERIFY(emptied > selected);
    for (qsizetype i = selected + 1; i < emptied; ++i) {
        QVERIFY2(!operations[i].startsWith(QStringLiteral("TextRange.set")), qPrintable(operations[i]));
    }
    // Checks the shape's body afterwards: none of the template text is left.
    QVERIFY(!target.shape->body().text().contains(QStringLiteral("Template")));
}

// Placing text ends with exactly one pause of half a second. Equal call counts at the pause and at
// the end show that no office call comes after it.
void TestTextPlacement::endsWithOneHalfSecondPause()
{
    ScriptedMessageSeam seam;
    Target target;
    m_pausedOffice = target.office;
    updateText({"One", "- two"}, target.range);

    QCOMPARE(m_pauses, QList<float>({0.5f}));
    QCOMPARE(m_callsAtPause, int(target.office->calls().size()));
}

void TestTextPlacement::failingStepIsReportedAndEveryLineStillWritten_data()
{
    // Name of the fake operation to fail and which call of it fails; 0 makes every call fail. The
    // last column lists the step numbers expected in the reports.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QList<int>>("reported");

    QTest::newRow("slide cannot be selected") << "Slide.select" << 1 << QList<int>{104};
    QTest::newRow("no way up to the slide") << "TextFrame.parent" << 1 << QList<int>{104};
    QTest::newRow("template text cannot be removed") << "TextRange.setText" << 1 << QList<int>{106};
    QTest::newRow("bullet of the first point") << "TextRange.setBulletVisible" << 1 << QList<int>{118};
    // Third setText: the first clears the template and the second writes the first point, so the
    // third writes the sub-point.
    QTest::newRow("text of the sub-point") << "TextRange.setText" << 3 << QList<int>{114};
    QTest::newRow("size of the sub-point") << "TextRange.setFontSize" << 2 << QList<int>{116};
    QTest::newRow("reading back the text") << "TextRange.text" << 1 << QList<int>{126};
    // Four text writes in all: clearing the template, then one per line, with steps 122, 114 and
    // 122. Each write fails and is reported once.
    QTest::newRow("every text write") << "TextRange.setText" << 0 << QList<int>{106, 122, 114, 122};
    // Eleven reports for eleven calls: the first point's four steps (118 to 124), the sub-point's
    // three (112 to 116), then the third point's four again.
    QTest::newRow("every range at p")
        << "TextRange.characters" << 0 << QList<int>{118, 120, 122, 124, 112, 114, 116, 118, 120, 122, 124};
}

void TestTextPlacement::failingStepIsReportedAndEveryLineStillWritten()
{
    QFETCH(QString, operation);
    QFETCH(int, occurrence);
    QFETCH(QList<int>, reported);

    ScriptedMessageSeam seam;
    Target target;
    target.office->failOn(operation, occurrence);
    // Input is a point, a sub-point and another point, which the data rows' occurrences and step
    // numbers are counted against.
    updateText({"Positioning of product or service.", "- Statement", "Third point"}, target.range);

    QCOMPARE(reportedLines(seam), reported);
    for (const Message& message : seam.shown()) {
        QVERIFY(message.text.startsWith(kFakeFailure + QStringLiteral("\r\n")));
        // Every report comes up under the same title, whichever step failed.
        QCOMPARE(message.title, QStringLiteral("Application Error"));
    }
    // The loop went on: every step of every line asked for its range (a point four times, a
    // sub-point three times), and the closing pause still came.
    QCOMPARE(target.office->count(QStringLiteral("TextRange.characters")), 11);
    QCOMPARE(m_pauses.size(), 1);
}

// Two different steps of the same point fail on their first call. Both are reported, and the
// second line, whose calls succeed, is fully formatted.
void TestTextPlacement::failingPointStepIsFollowedByTheNextPointStep()
{
    ScriptedMessageSeam seam;
    Target target;
    target.office->failOn(QStringLiteral("TextRange.setBulletVisible"), 1);
    target.office->failOn(QStringLiteral("TextRange.setBulletType"), 1);
    updateText({"Point", "Second"}, target.range);

    QCOMPARE(reportedLines(seam), QList<int>({118, 120}));
    // The line is still written and sized; only its bullet settings are missing.
    const QList<FakeParagraph>& written = target.shape->paragraphs();
    QCOMPARE(written[0].text, QStringLiteral("Point"));
    QCOMPARE(written[0].uniformSize(), 24.0f);
    QCOMPARE(describe(written[1]), QStringLiteral("bullet 24 Second"));
}

void TestTextPlacement::failureWhileTestingTheKindWritesASubPoint()
{
    ScriptedMessageSeam seam;
    Target target;
    // The replacement kind test throws only for "Undecided" and otherwise defers to the built-in
    // sub-point test, so only that one line meets a failure.
    LessonPlan::setLineKindTest([](const QString& line) {
        if (line == QStringLiteral("Undecided")) {
            throw std::runtime_error("kind unknown");
        }
        return LessonPlan::isSubPointLine(line);
    });
    updateText({"First", "Undecided", "Last"}, target.range);

    QCOMPARE(reportedLines(seam), QList<int>({110}));
    QVERIFY(seam.shown().first().text.startsWith(QStringLiteral("kind unknown\r\n")));
    const QList<FakeParagraph>& written = target.shape->paragraphs();
    QCOMPARE(describe(written[0]), QStringLiteral("bullet 24 First"));
    // A line whose kind could not be decided is written as a sub-point, and the lines after it are
    // placed as usual.
    QCOMPARE(describe(written[1]), QStringLiteral("plain 22 \\tUndecided"));
    QCOMPARE(describe(written[2]), QStringLiteral("bullet 24 Last"));
}

// With no text range, each step reports rather than crashing: the first point's steps 104 to 126,
// then the sub-point's. The closing pause still comes.
void TestTextPlacement::missingTextRangeIsReportedNotACrash()
{
    ScriptedMessageSeam seam;
    updateText({"A", "- b"}, nullptr);

    QCOMPARE(reportedLines(seam), QList<int>({104, 106, 118, 120, 122, 124, 126, 112, 114, 116, 126}));
    QVERIFY(seam.shown().first().text.startsWith(QStringLiteral("The text range is not available.\r\n")));
    QCOMPARE(m_pauses, QList<float>({0.5f}));
}

void TestTextPlacement::statementLines_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("lines");

    // Only CR LF cuts lines; every piece is kept, including empty ones.
    QTest::newRow("two lines") << "Point\r\n- sub" << QStringList{"Point", "- sub"};
    // A CR LF at the end leaves an empty last line, which then becomes its own paragraph.
    QTest::newRow("ending in a line end") << "a\r\nb\r\n" << QStringList{"a", "b", ""};
    QTest::newRow("empty lines stay") << "\r\n\r\n" << QStringList{"", "", ""};
    // A lone CR or LF, and LF before CR, stay inside the line text.
    QTest::newRow("lone CR and LF do not cut") << "a\rb\nc" << QStringList{"a\rb\nc"};
    QTest::newRow("LF CR is no line end") << "a\n\rb" << QStringList{"a\n\rb"};
}

void TestTextPlacement::statementLines()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, lines);
    QCOMPARE(LessonPlan::statementLines(statement), lines);
}

QTEST_GUILESS_MAIN(TestTextPlacement)
#include "test_text_placement.moc"
