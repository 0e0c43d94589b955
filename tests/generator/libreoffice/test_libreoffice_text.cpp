#include "support/PptxReader.h"
#include "support/TestOffice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using deckwright::om::AutomationError;
using deckwright::om::BulletType;
using deckwright::om::TextRange;
using deckwright::test::OfficeParagraph;
using deckwright::test::savedParagraphs;
using deckwright::test::TestOffice;

namespace {

const QString kShape = QStringLiteral("Rectangle 3");
const QString kBullet = QString(QChar(0x2022));

} // namespace

class TestLibreOfficeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsParagraphsWithCrLf();
    void charactersFollowThePositionModel_data();
    void charactersFollowThePositionModel();
    void lineEndsInWrittenText_data();
    void lineEndsInWrittenText();
    void writingMarksTheDocumentModified();
    void writingInsideTheTextLeavesLaterBulletsAlone();
    void changesReachTheFileWhenTheRangesAreReleased();
    void surrogatePairsStayWhole();
    void failuresBecomeAutomationErrors();

private:
    // Changes made through ranges reach the shape once the whole text is read (the placement
    // reads it after every line) or the ranges are released.
    QList<OfficeParagraph> shapeParagraphs()
    {
        m_whole->text();
        return m_office->paragraphs(m_file, 1, kShape);
    }

    std::unique_ptr<TestOffice> m_office;
    QTemporaryDir m_folder;
    QString m_template;
    QString m_file;
    std::shared_ptr<deckwright::om::Presentation> m_presentation;
    std::shared_ptr<TextRange> m_whole;
};

void TestLibreOfficeText::initTestCase()
{
    m_office = std::make_unique<TestOffice>();
    QVERIFY2(m_office->start(), qPrintable(m_office->error()));
    m_template = m_folder.filePath(QStringLiteral("template.pptx"));
    m_office->createPresentation(m_template, 2);
}

void TestLibreOfficeText::init()
{
    m_file = m_folder.filePath(QStringLiteral("%1.pptx").arg(QTest::currentTestFunction()));
    QFile::remove(m_file);
    QVERIFY(QFile::copy(m_template, m_file));
    m_presentation = m_office->automation()->create()->open(m_file);
    m_whole = m_presentation->slide(1)->shape(kShape)->textFrame()->textRange();
}

void TestLibreOfficeText::cleanup()
{
    m_whole.reset();
    m_presentation.reset();
    m_office->closeAllDocuments();
}

void TestLibreOfficeText::readsParagraphsWithCrLf()
{
    QCOMPARE(m_whole->text(), QStringLiteral("Template text of slide 1\r\nSecond template line"));
}

void TestLibreOfficeText::charactersFollowThePositionModel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // The text is "AB\r\nCD\r\n": A 1, B 2, CR 3, LF 4, C 5, D 6, CR 7, LF 8.
    QTest::newRow("letter") << 1 << -1 << "A";
    QTest::newRow("CR holds the break") << 3 << -1 << "\r\n";
    QTest::newRow("LF holds nothing") << 4 << -1 << "";
    QTest::newRow("n characters from an LF") << 4 << 2 << "CD";
    QTest::newRow("across a break") << 2 << 3 << "B\r\n";
    QTest::newRow("from a CR") << 3 << 3 << "\r\nC";
    QTest::newRow("final LF") << 8 << -1 << "";
    QTest::newRow("past the end") << 9 << -1 << "";
    QTest::newRow("more than there is") << 5 << 50 << "CD\r\n";
}

void TestLibreOfficeText::charactersFollowThePositionModel()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    m_whole->setText(QStringLiteral("AB\r\nCD\r\n"));
    QCOMPARE(m_whole->text(), QStringLiteral("AB\r\nCD\r\n"));
    QCOMPARE(m_whole->characters(start, length)->text(), expected);
    // Positions inside a range count from that range's start.
    QCOMPARE(m_whole->characters(4, 4)->characters(1, 2)->text(), QStringLiteral("CD"));
}

void TestLibreOfficeText::lineEndsInWrittenText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("lone LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("empty line between") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
}

void TestLibreOfficeText::lineEndsInWrittenText()
{
    QFETCH(QString, written);
    QFETCH(QStringList, paragraphs);
    m_whole->setText(written);
    QCOMPARE(texts(shapeParagraphs()), paragraphs);
    // Into a range as well as into the whole text.
    m_whole->setText(QStringLiteral("start\r\n"));
    m_whole->characters(8)->setText(written);
    QCOMPARE(texts(shapeParagraphs()), QStringList{"start"} + paragraphs);
}

void TestLibreOfficeText::writingMarksTheDocumentModified()
{
    QVERIFY(!m_office->isModified(m_file));
    m_whole->characters(1)->setBulletVisible(true);
    QVERIFY(!m_office->isModified(m_file)); // formatting alone is the office's own business
    m_whole->characters(1, 3)->setText(QStringLiteral("New"));
    QVERIFY(m_office->isModified(m_file));

    // The user saves while the run goes on: the lines written after the save must be asked for.
    m_office->setModified(m_file, false);
    m_whole->characters(1, 3)->setText(QStringLiteral("Old"));
    QVERIFY(m_office->isModified(m_file));
}

void TestLibreOfficeText::writingInsideTheTextLeavesLaterBulletsAlone()
{
    m_whole->setText(QStringLiteral("A\r\nB"));
    m_whole->setBulletVisible(true);
    m_whole->characters(1, 0)->setText(QStringLiteral("X\r\n"));
    m_whole->characters(4, 1)->setText(QStringLiteral("Y\r\n")); // A becomes Y and a break: "" before B

    const auto paragraphs = shapeParagraphs();
    QCOMPARE(texts(paragraphs), (QStringList{"X", "Y", "", "B"}));
    for (const OfficeParagraph& paragraph : paragraphs) {
        QVERIFY2(paragraph.bulleted(), qPrintable(TestOffice::describe(paragraphs)));
    }
}

void TestLibreOfficeText::changesReachTheFileWhenTheRangesAreReleased()
{
    m_whole.reset();
    {
        const auto whole = m_presentation->slide(2)->shape(kShape)->textFrame()->textRange();
        whole->characters(1, 8)->setText(QStringLiteral("Replaced"));
        whole->characters(1)->setBulletVisible(false);
        whole->characters(1, 8)->setFontSize(30);
    }
    const QString saved = m_folder.filePath(QStringLiteral("released-saved.pptx"));
    m_office->saveCopy(m_file, saved);
    const auto inFile = savedParagraphs(saved, 2, kShape);
    QCOMPARE(inFile.value(0).text, QStringLiteral("Replaced text of slide 2"));
    QVERIFY(inFile.value(0).bullet != kBullet);
    QCOMPARE(inFile.value(0).sizes.value(0), 3000);
}

void TestLibreOfficeText::surrogatePairsStayWhole()
{
    const QString smile = QStringLiteral("\U0001F600");
    m_whole->setText(smile + QStringLiteral("x"));
    m_whole->characters(1, 1)->setFontSize(30); // half the pair asked for: the whole pair sized
    m_whole->characters(2, -1)->setFontSize(30);
    auto paragraphs = shapeParagraphs();
    QCOMPARE(paragraphs.value(0).portions.value(0).text, smile);
    QCOMPARE(paragraphs.value(0).portions.value(0).height, 30.0f);
    QCOMPARE(m_whole->characters(2, -1)->text(), smile);

    // Half a pair cannot cross the connection; it arrives as U+FFFD and the connection stays.
    m_whole->setText(QString(QChar(0xD800)) + QStringLiteral("y"));
    QCOMPARE(m_whole->text(), QString(QChar::ReplacementCharacter) + QStringLiteral("y"));
}

void TestLibreOfficeText::failuresBecomeAutomationErrors()
{
    QVERIFY_THROWS_EXCEPTION(AutomationError, m_whole->characters(1, -2));
    m_office->closeAllDocuments();
    // The document is gone; the office's own complaint arrives as an AutomationError.
    // The document is gone; the office's complaint arrives as an AutomationError that names
    // the kind of failure, since the office gives it no message of its own.
    try {
        m_whole->setText(QStringLiteral("late"));
        QFAIL("writing into a closed document succeeded");
    } catch (const AutomationError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("com.sun.star.lang.DisposedException"));
    }
}

QTEST_GUILESS_MAIN(TestLibreOfficeText)
#include "test_libreoffice_text.moc"
