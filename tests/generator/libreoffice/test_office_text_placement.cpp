/*
 * Drives a running office through TestOffice to check what updateText makes of each kind of line
 * in the text of shape "Rectangle 3". initTestCase starts the office once, builds a three-slide
 * template and installs a pause hook that records each requested pause in m_pauses. init gives
 * every test function, and every data row, its own copy of that template, opens it and makes a
 * fresh message seam. The tests place lines, then read the office's paragraphs back and compare
 * them in the one-line form that describe builds, or read a saved copy. cleanup requires that no
 * message was shown and closes every document, so each test starts from the unchanged template.
 */
#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "support/PptxReader.h"
#include "support/ScriptedMessageSeam.h"
#include "support/TestOffice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using deckwright::ScriptedMessageSeam;
using deckwright::LessonPlan::updateText;
using deckwright::om::Presentation;
using deckwright::test::OfficeParagraph;
using deckwright::test::SavedParagraph;
using deckwright::test::savedParagraphs;
using deckwright::test::TestOffice;

namespace {

// The shape the tests write into on slides 2 and 3 and read back from.
const QString kShape = QStringLiteral("Rectangle 3");
// U+2022, the round bullet the placement is expected to give a point; it is compared with both the
// office's bullet character and the saved file's bullet.
const QString kBullet = QString(QChar(0x2022));
constexpr int kArabicNumbers = 4; // the office's numbering type ARABIC: 1, 2, 3, ...
const QString kPositioning = QStringLiteral("Positioning of product or service.");
const QString kStatement = QStringLiteral(
    "- Statement that distinctly defines the product in its market and against its competition over time.");

// A paragraph as "<bullet> <size> <text>": "bullet" for the plain round bullet, "plain" for
// none, and the size every character shares ("-" when there is no character, "mixed" when they
// differ).
QString describe(const OfficeParagraph& paragraph)
{
    // A paragraph without a bullet stays "plain"; one with a bullet falls into one of three forms
    // below.
    QString bullet = QStringLiteral("plain");
    if (paragraph.bulleted()) {
        // Every numbered paragraph shows as "1" plus its suffix, whatever its number, so the line
        // "2. then" is expected as "1. 24 then" and "3)" as "1) ...".
        bullet = paragraph.numberingType == kArabicNumbers ? "1" + paragraph.numberSuffix
                 : paragraph.bulletChar == kBullet         ? QStringLiteral("bullet")
                                                           : QStringLiteral("other-bullet");
    }
    // "-" is kept until a non-empty portion is met, so a paragraph with no characters reads "-"
    // rather than a height.
    QString size = QStringLiteral("-");
    for (const auto& portion : paragraph.portions) {
        if (portion.text.isEmpty()) {
            continue;
        }
        const QString own = QString::number(portion.height);
        // The first non-empty portion sets the size; a later portion of another height turns it
        // into "mixed", which then stays, since "mixed" equals neither "-" nor any number. Heights
        // 24 and 24 give "24"; 24 then 22 give "mixed".
        size = size == QStringLiteral("-") || size == own ? own : QStringLiteral("mixed");
    }
    // Bold and italic portions are marked <b> and <i>.
    QString text;
    for (const auto& portion : paragraph.portions) {
        // Bold gives "b", italic "i", both "bi", so a bold italic portion reads "<bi>all</bi>";
        // empty portions are never wrapped.
        const QString look = QString(portion.bold ? "b" : "") + (portion.italic ? "i" : "");
        text += look.isEmpty() || portion.text.isEmpty()
                    ? portion.text
                    : "<" + look + ">" + portion.text + "</" + look + ">";
    }
    // A tab turns into a backslash and "t", which is why the expected strings show a sub-point's
    // indent as "\\t".
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    // With no text the result ends in a space: the empty paragraph after the last line reads
    // "plain - ".
    return QStringLiteral("%1 %2 %3").arg(bullet, size, text);
}

// Keeps the paragraphs' order, so a comparison of the lists also checks how many paragraphs there
// are.
QStringList describe(const QList<OfficeParagraph>& paragraphs)
{
    QStringList result;
    for (const OfficeParagraph& paragraph : paragraphs) {
        result << describe(paragraph);
    }
    return result;
}

} // namespace

class TestOfficeTextPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void positioningLinesBecomeAPointAndASubPoint();
    void linesOfEveryKind_data();
    void linesOfEveryKind();
    void savedFileKeepsBulletsAndSizes();
    void placingAgainReplacesEverything();

private:
    // Reaches the whole text range of kShape on a slide of m_presentation, which init must have
    // opened.
    std::shared_ptr<deckwright::om::TextRange> rangeOnSlide(int slide);

    // Made once in initTestCase and kept for every test function.
    std::unique_ptr<TestOffice> m_office;
    // One temporary folder for the whole run: it holds the template, each test's copy and the
    // saved copy.
    QTemporaryDir m_folder;
    QString m_template;
    QString m_file;
    // Dropped in cleanup before the office closes all its documents.
    std::shared_ptr<Presentation> m_presentation;
    // cleanup requires its shown() list to be empty after every test.
    std::unique_ptr<ScriptedMessageSeam> m_messages;
    // Filled by the hook set in initTestCase and cleared in init, so each test sees only its own
    // pauses.
    QList<float> m_pauses;
};

void TestOfficeTextPlacement::initTestCase()
{
    m_office = std::make_unique<TestOffice>();
    // If the office does not start, the office's error becomes the failure message and no test
    // function runs.
    QVERIFY2(m_office->start(), qPrintable(m_office->error()));
    m_template = m_folder.filePath(QStringLiteral("template.pptx"));
    // Three slides, so slide 2 can be written while slide 3 is checked for its template text, and
    // slide 3 can be written by linesOfEveryKind.
    m_office->createPresentation(m_template, 3);
    deckwright::LessonPlan::setPauseHook([this](float seconds) { m_pauses << seconds; });
}

void TestOfficeTextPlacement::init()
{
    // The copy is named after the test function, so every data row of one function reuses the same
    // file name.
    m_file = m_folder.filePath(QStringLiteral("%1.pptx").arg(QTest::currentTestFunction()));
    // QFile::copy does not overwrite an existing file, so an earlier row's copy is removed first.
    QFile::remove(m_file);
    QVERIFY(QFile::copy(m_template, m_file));
    m_presentation = m_office->automation()->create()->open(m_file);
    m_messages = std::make_unique<ScriptedMessageSeam>();
    m_pauses.clear();
}

void TestOfficeTextPlacement::cleanup()
{
    // Every step went through: no error report was shown.
    QCOMPARE(m_messages->shown().size(), 0);
    m_messages.reset();
    m_presentation.reset();
    m_office->closeAllDocuments();
}

std::shared_ptr<deckwright::om::TextRange> TestOfficeTextPlacement::rangeOnSlide(int slide)
{
    return m_presentation->slide(slide)->shape(kShape)->textFrame()->textRange();
}

void TestOfficeTextPlacement::positioningLinesBecomeAPointAndASubPoint()
{
    // Before placement the copy opens on slide 1, unmodified; afterwards the office is expected on
    // the written slide and the document marked as changed.
    QCOMPARE(m_office->currentSlide(m_file), 1);
    QVERIFY(!m_office->isModified(m_file));

    // kStatement starts with "- ", so it is the sub-point under kPositioning.
    updateText({kPositioning, kStatement}, rangeOnSlide(2));

    const auto paragraphs = m_office->paragraphs(m_file, 2, kShape);
    // The point gets the round bullet at 24 pt, the sub-point no bullet, a leading tab and 22 pt,
    // and one empty paragraph follows the last line.
    QCOMPARE(describe(paragraphs),
             (QStringList{QStringLiteral("bullet 24 ") + kPositioning,
                          QStringLiteral("plain 22 \\t") + kStatement, QStringLiteral("plain - ")}));
    QCOMPARE(m_office->currentSlide(m_file), 2);
    QVERIFY(m_office->isModified(m_file));
    // One placement asks for exactly one pause of half a second.
    QCOMPARE(m_pauses, QList<float>{0.5f});
    // The other slides keep their template text.
    QCOMPARE(m_office->paragraphs(m_file, 3, kShape).value(0).text,
             QStringLiteral("Template text of slide 3"));
}

void TestOfficeTextPlacement::linesOfEveryKind_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("paragraphs");
    const QString end = QStringLiteral("plain - ");
    // Every row ends with the empty, unsized paragraph after the last line.
    QTest::newRow("one line") << QStringList{"Only"} << QStringList{"bullet 24 Only", end};
    // Spaces before the dash still make a sub-point; they are kept after the inserted tab.
    QTest::newRow("spaces before the dash")
        << QStringList{"  - spaced"} << QStringList{"plain 22 \\t  - spaced", end};
    QTest::newRow("dash alone") << QStringList{"-"} << QStringList{"plain 22 \\t-", end};
    // An en dash line stays a point with its dash shown, "* " becomes a point with the star
    // removed, and "  + " becomes a sub-point with its marker removed.
    QTest::newRow("en dash and star are points, the star not shown")
        << QStringList{QStringLiteral("\u2013 en dash"), "* star", "  + sub"}
        << QStringList{QStringLiteral("bullet 24 \u2013 en dash"), "bullet 24 star", "plain 22 \\tsub", end};
    // "**" marks bold and "_" italic; "***all***" gives a portion that is both. Numbered lines
    // keep their suffix, "." or ")".
    QTest::newRow("numbered lists, bold and italic")
        << QStringList{"1. **Announce** it", "2. then", "3) _soon_", "- ***all***"}
        << QStringList{"1. 24 <b>Announce</b> it", "1. 24 then", "1) 24 <i>soon</i>",
                       "plain 22 \\t- <bi>all</bi>", end};
    // An empty line, inside or at the end, gets neither a bullet nor a size.
    QTest::newRow("empty lines have no bullet")
        << QStringList{"a", "", "- b", ""}
        << QStringList{"bullet 24 a", "plain - ", "plain 22 \\t- b", "plain - ", end};
    // Sub-points before any point are still sub-points, and a point between them breaks the run.
    QTest::newRow("sub-points in a row, then a point")
        << QStringList{"- a", "- b", "c", "- d"}
        << QStringList{"plain 22 \\t- a", "plain 22 \\t- b", "bullet 24 c", "plain 22 \\t- d", end};
    QTest::newRow("only an empty line") << QStringList{""} << QStringList{"plain - ", end};
    // A tab in front of the dash does not make a sub-point: the line stays a point with its tab
    // kept.
    QTest::newRow("tab before the dash is a point")
        << QStringList{"\t- x"} << QStringList{"bullet 24 \\t- x", end};
}

void TestOfficeTextPlacement::linesOfEveryKind()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, paragraphs);
    // Every row writes slide 3 of a fresh copy, because init runs again before each data row.
    updateText(lines, rangeOnSlide(3));
    QCOMPARE(describe(m_office->paragraphs(m_file, 3, kShape)), paragraphs);
    QCOMPARE(m_office->currentSlide(m_file), 3);
}

void TestOfficeTextPlacement::savedFileKeepsBulletsAndSizes()
{
    // Five lines: a point, a sub-point, an empty line, an indented sub-point and a numbered line
    // with bold and italic.
    updateText({kPositioning, kStatement, QString(), QStringLiteral("  - indented"),
                QStringLiteral("1. **Bold** _it_")},
               rangeOnSlide(2));
    const QString saved = m_folder.filePath(QStringLiteral("placed-saved.pptx"));
    m_office->saveCopy(m_file, saved);

    const QList<SavedParagraph> inFile = savedParagraphs(saved, 2, kShape);
    // Six paragraphs: the five lines plus the empty one after the last.
    QCOMPARE(inFile.size(), 6);
    QCOMPARE(inFile[0].text, kPositioning);
    QCOMPARE(inFile[0].bullet, kBullet);
    // Sizes in the file are in hundredths of a point, so 2400 is 24 pt.
    QCOMPARE(inFile[0].sizes, QList<int>{2400});
    QCOMPARE(inFile[1].text, QStringLiteral("\t") + kStatement);
    QVERIFY(inFile[1].bullet != kBullet);
    for (const int size : inFile[1].sizes) {
        QCOMPARE(size, 2200);
    }
    // An empty line is an empty paragraph without a bullet (the office writes it as the
    // paragraph's list level with no bullet, so it names none; read back below).
    QCOMPARE(inFile[2].text.trimmed(), QString());
    QVERIFY(inFile[2].bullet != kBullet);
    QCOMPARE(inFile[3].text, QStringLiteral("\t  - indented"));
    QVERIFY(inFile[3].bullet != kBullet);
    // A numbered list, with bold and italic runs.
    QCOMPARE(inFile[4].text, QStringLiteral("Bold it"));
    // For a numbered paragraph the bullet field holds the numbering scheme, here "arabicPeriod"
    // for "1.".
    QCOMPARE(inFile[4].bullet, QStringLiteral("arabicPeriod"));
    QVERIFY2(inFile[4].looks.contains("b") && inFile[4].looks.contains("i"),
             qPrintable(inFile[4].looks.join(',')));
    // An empty last paragraph on the list level is stored with a space, as an empty bulleted one.
    QCOMPARE(inFile[5].text.trimmed(), QString());
    QVERIFY(inFile[5].bullet != kBullet);

    // And the office reads back the same paragraphs and bullets.
    m_office->automation()->create()->open(saved);
    const auto written = m_office->paragraphs(m_file, 2, kShape);
    const auto reloaded = m_office->paragraphs(saved, 2, kShape);
    // The empty paragraph after the last line stays on the list level too, so it comes back.
    QCOMPARE(reloaded.size(), written.size());
    for (qsizetype i = 0; i < reloaded.size(); ++i) {
        // Texts are compared trimmed, since an empty paragraph may come back holding a space.
        QCOMPARE(reloaded[i].text.trimmed(), written[i].text.trimmed());
        QCOMPARE(reloaded[i].bulleted(), written[i].bulleted());
    }
    // The bullet is U+2022 of an ordinary font: a symbol font's character at that code would
    // come back as something else entirely.
    QCOMPARE(reloaded[0].bulletChar, kBullet);
    QCOMPARE(reloaded[0].bulletFont, QStringLiteral("Arial"));
}

void TestOfficeTextPlacement::placingAgainReplacesEverything()
{
    updateText({QStringLiteral("first run"), QStringLiteral("- detail")}, rangeOnSlide(2));
    // The second placement replaces both earlier paragraphs, the sub-point included.
    updateText({QStringLiteral("second run")}, rangeOnSlide(2));
    QCOMPARE(describe(m_office->paragraphs(m_file, 2, kShape)),
             (QStringList{QStringLiteral("bullet 24 second run"), QStringLiteral("plain - ")}));
}

// A Qt test main with a core application and no GUI.
QTEST_GUILESS_MAIN(TestOfficeTextPlacement)
#include "test_office_text_placement.moc"
