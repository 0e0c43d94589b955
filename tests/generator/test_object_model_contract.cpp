// What a shape's text holds after the same object-model calls, in all three implementations:
// the office (over UNO, in an office of the test's own), the presentation file written without
// an office (saved, then read from the file), and the tests' fake office. Each row says once
// what must come out; each implementation's paragraphs are read by means of its own, so that a
// fault shared by the code under test and its reader cannot pass.

#include "generator/pptx/PptxAutomation.h"
#include "support/FakeObjectModel.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"
#include "support/TestOffice.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace deckwright;
using om::BulletStyle;
using om::BulletType;
using om::ParagraphAlignment;

namespace {

const QString kShape = QStringLiteral("Rectangle 3");

using Steps = std::function<void(om::TextRange& whole)>;

// A paragraph read back: its bullet ("none", "bullet", "1.", "1)"), alignment ("L", "C", "R"),
// text, and each character's size in points, boldness and slant.
struct ReadParagraph
{
    QString bullet;
    QString alignment;
    QString text;
    QList<float> sizes;
    QList<bool> bold;
    QList<bool> italic;
};

// "bullet|alignment|sizes|text": sizes as the runs of equal size ("10/24/10"), the text with
// its bold, italic and bold italic stretches marked <b>, <i> and <bi>.
QString describe(const ReadParagraph& paragraph)
{
    QStringList sizes;
    QString marked;
    QString open;
    for (qsizetype i = 0; i <= paragraph.text.size(); ++i) {
        if (i < paragraph.text.size() &&
            (i == 0 || paragraph.sizes.value(i) != paragraph.sizes.value(i - 1))) {
            sizes << QString::number(paragraph.sizes.value(i));
        }
        const QString look = i == paragraph.text.size() ? QString()
                                                        : QString(paragraph.bold.value(i) ? "b" : "") +
                                                              (paragraph.italic.value(i) ? "i" : "");
        if (look != open) {
            marked += (open.isEmpty() ? QString() : "</" + open + ">") +
                      (look.isEmpty() ? QString() : "<" + look + ">");
            open = look;
        }
        marked += paragraph.text.mid(i, 1);
    }
    return QStringList{paragraph.bullet, paragraph.alignment, sizes.join(QLatin1Char('/')), marked}.join(
        QLatin1Char('|'));
}

// Whether a description matches what a row expects, where "*" stands for any field.
bool matches(const QString& expected, const QString& actual)
{
    const QStringList want = expected.split(QLatin1Char('|'));
    const QStringList have = actual.split(QLatin1Char('|'));
    if (want.size() != have.size()) {
        return false;
    }
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] != QLatin1String("*") && want[i] != have[i]) {
            return false;
        }
    }
    return true;
}

QString plainText(const QStringList& expected)
{
    static const QRegularExpression marks(QStringLiteral("</?b?i?>"));
    QStringList texts;
    for (const QString& paragraph : expected) {
        texts << paragraph.section(QLatin1Char('|'), 3).remove(marks);
    }
    return texts.join(QStringLiteral("\r\n"));
}

QList<ReadParagraph> fromFake(const QList<fake::FakeParagraph>& paragraphs)
{
    QList<ReadParagraph> result;
    for (const fake::FakeParagraph& paragraph : paragraphs) {
        ReadParagraph read;
        read.bullet = !paragraph.bulletVisible                                 ? QStringLiteral("none")
                      : paragraph.bulletType != BulletType::Numbered           ? QStringLiteral("bullet")
                      : paragraph.bulletStyle == BulletStyle::ArabicParenRight ? QStringLiteral("1)")
                                                                               : QStringLiteral("1.");
        read.alignment = paragraph.alignment == ParagraphAlignment::Center  ? QStringLiteral("C")
                         : paragraph.alignment == ParagraphAlignment::Right ? QStringLiteral("R")
                                                                            : QStringLiteral("L");
        read.text = paragraph.text;
        read.sizes = paragraph.sizes;
        read.bold = paragraph.bold;
        read.italic = paragraph.italic;
        result << read;
    }
    return result;
}

QList<ReadParagraph> fromOffice(const QList<test::OfficeParagraph>& paragraphs)
{
    QList<ReadParagraph> result;
    for (const test::OfficeParagraph& paragraph : paragraphs) {
        ReadParagraph read;
        // Arabic numbers are the office's numbering type 4.
        read.bullet = !paragraph.bulleted()          ? QStringLiteral("none")
                      : paragraph.numberingType != 4 ? QStringLiteral("bullet")
                                                     : QStringLiteral("1") + paragraph.numberSuffix;
        read.alignment = paragraph.adjust == 3   ? QStringLiteral("C")
                         : paragraph.adjust == 1 ? QStringLiteral("R")
                         : paragraph.adjust == 0 ? QStringLiteral("L")
                                                 : QString::number(paragraph.adjust);
        for (const test::OfficePortion& portion : paragraph.portions) {
            read.text += portion.text;
            read.sizes += QList<float>(portion.text.size(), portion.height);
            read.bold += QList<bool>(portion.text.size(), portion.bold);
            read.italic += QList<bool>(portion.text.size(), portion.italic);
        }
        result << read;
    }
    return result;
}

QList<ReadParagraph> fromFile(const QList<test::SavedParagraph>& paragraphs)
{
    QList<ReadParagraph> result;
    for (const test::SavedParagraph& paragraph : paragraphs) {
        ReadParagraph read;
        // A paragraph that names no bullet takes the template's, which has one.
        read.bullet = paragraph.bullet == QLatin1String("none")           ? QStringLiteral("none")
                      : paragraph.bullet == QLatin1String("arabicPeriod") ? QStringLiteral("1.")
                      : paragraph.bullet == QLatin1String("arabicParenR") ? QStringLiteral("1)")
                                                                          : QStringLiteral("bullet");
        read.alignment = paragraph.alignment == QLatin1String("ctr") ? QStringLiteral("C")
                         : paragraph.alignment == QLatin1String("r") ? QStringLiteral("R")
                                                                     : QStringLiteral("L");
        // The file writes an empty paragraph of a list as a lone space, as the office does.
        if (paragraph.text != QLatin1String(" ")) {
            for (qsizetype run = 0; run < paragraph.runs.size(); ++run) {
                const qsizetype length = paragraph.runs[run].size();
                read.text += paragraph.runs[run];
                read.sizes += QList<float>(length, paragraph.sizes.value(run) / 100.0f);
                read.bold += QList<bool>(length, paragraph.looks.value(run).contains(QLatin1Char('b')));
                read.italic += QList<bool>(length, paragraph.looks.value(run).contains(QLatin1Char('i')));
            }
        }
        result << read;
    }
    return result;
}

// Every paragraph plain, left-aligned, at 10 points, after writing `text` over the whole shape.
void reset(om::TextRange& whole, const QString& text)
{
    whole.setText(text);
    whole.setBulletVisible(false);
    whole.setParagraphAlignment(ParagraphAlignment::Left);
    whole.setFontSize(10);
    whole.setFontBold(false);
    whole.setFontItalic(false);
}

void numbered(om::TextRange& range, BulletStyle style)
{
    range.setBulletVisible(true);
    range.setBulletType(BulletType::Numbered);
    range.setBulletStyle(style);
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestObjectModelContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameCallsGiveTheSameText_data();
    void sameCallsGiveTheSameText();

private:
    QString check(const QString& backend, const QString& text, const QList<ReadParagraph>& read,
                  const QStringList& expected);

    std::unique_ptr<test::TestOffice> m_office;
    QTemporaryDir m_folder;
    QString m_officeTemplate;
};

void TestObjectModelContract::initTestCase()
{
    m_office = std::make_unique<test::TestOffice>();
    QVERIFY2(m_office->start(), qPrintable(m_office->error()));
    m_officeTemplate = m_folder.filePath(QStringLiteral("office.pptx"));
    m_office->createPresentation(m_officeTemplate, 1);
}

void TestObjectModelContract::cleanupTestCase()
{
    m_office.reset();
}

void TestObjectModelContract::sameCallsGiveTheSameText_data()
{
    QTest::addColumn<Steps>("steps");
    // One "bullet|alignment|sizes|text" per paragraph, as describe() writes it; "*" for any.
    QTest::addColumn<QStringList>("expected");
    // Why the office gives another result, where it is known to.
    QTest::addColumn<QString>("officeDiffers");

    QTest::newRow("CR LF, a lone CR and a lone LF each end a paragraph")
        << Steps([](om::TextRange& whole) { reset(whole, "a\r\nb\rc\nd"); })
        << QStringList{"none|L|10|a", "none|L|10|b", "none|L|10|c", "none|L|10|d"} << QString();
    QTest::newRow("at the text's length: a paragraph after the last break")
        << Steps([](om::TextRange& whole) {
               reset(whole, "ab\r\n");
               whole.characters(4)->setText("x\r\n");
           })
        << QStringList{"none|L|10|ab", "*|L|*|x", "*|L|*|"} << QString();
    QTest::newRow("a break written inside a paragraph: both parts keep its bullet")
        << Steps([](om::TextRange& whole) {
               reset(whole, "ab");
               whole.setBulletVisible(true);
               whole.setBulletType(BulletType::Unnumbered);
               whole.characters(2, 0)->setText("\r\n");
           })
        << QStringList{"bullet|L|10|a", "bullet|L|10|b"} << QString();
    QTest::newRow("a break removed: the joined paragraph looks like the first")
        << Steps([](om::TextRange& whole) {
               reset(whole, "ab\r\ncd");
               numbered(*whole.characters(5, 2), BulletStyle::ArabicPeriod);
               whole.characters(5, 2)->setParagraphAlignment(ParagraphAlignment::Center);
               whole.characters(3)->setText(" ");
           })
        << QStringList{"none|L|*|ab cd"} << QString();
    QTest::newRow("n characters from an LF are the n after the break") << Steps([](om::TextRange& whole) {
        reset(whole, "ab\r\ncd\r\nef");
        whole.characters(4, 2)->setFontBold(true);
        whole.characters(4, 2)->setFontSize(24);
    }) << QStringList{"none|L|10|ab", "none|L|24|<b>cd</b>", "none|L|10|ef"}
                                                                       << QString();
    QTest::newRow("a range across a break reaches both paragraphs") << Steps([](om::TextRange& whole) {
        reset(whole, "ab\r\ncd\r\nef");
        whole.characters(2, 4)->setParagraphAlignment(ParagraphAlignment::Center);
        whole.characters(2, 4)->setFontItalic(true);
    }) << QStringList{"none|C|10|a<i>b</i>", "none|C|10|<i>c</i>d", "none|L|10|ef"}
                                                                    << QString();
    QTest::newRow("the range on a CR reaches the paragraph the break ends")
        << Steps([](om::TextRange& whole) {
               reset(whole, "ab\r\ncd");
               whole.characters(3)->setParagraphAlignment(ParagraphAlignment::Right);
           })
        << QStringList{"none|R|10|ab", "none|L|10|cd"}
        << QStringLiteral("The office sets the paragraph after the break too.");
    QTest::newRow("numbers either way, paragraph by paragraph") << Steps([](om::TextRange& whole) {
        reset(whole, "one\r\ntwo\r\nthree");
        numbered(*whole.characters(1, 3), BulletStyle::ArabicParenRight);
        numbered(*whole.characters(6, 3), BulletStyle::ArabicPeriod);
        whole.characters(11, 5)->setBulletVisible(true);
        whole.characters(11, 5)->setBulletType(BulletType::Unnumbered);
    }) << QStringList{"1)|L|10|one", "1.|L|10|two", "bullet|L|10|three"}
                                                                << QString();
    QTest::newRow("sizes and looks of single characters") << Steps([](om::TextRange& whole) {
        reset(whole, "abcd");
        whole.characters(2)->setFontSize(30);
        whole.characters(1, 3)->setFontBold(true);
        whole.characters(2, 3)->setFontItalic(true);
    }) << QStringList{"none|L|10/30/10|<b>a</b><bi>bc</bi><i>d</i>"}
                                                          << QString();
    QTest::newRow("text written inside a paragraph, then sized") << Steps([](om::TextRange& whole) {
        reset(whole, "ad");
        whole.characters(2, 0)->setText("bc");
        whole.characters(2, 2)->setFontSize(30);
    }) << QStringList{"none|L|10/30/10|abcd"} << QString();
    QTest::newRow("a line placed at the end, then made a plain sub-point") << Steps([](om::TextRange& whole) {
        reset(whole, "Point\r\n");
        whole.setBulletVisible(true);
        whole.setBulletType(BulletType::Unnumbered);
        whole.characters(7)->setText("Sub\r\n");
        whole.characters(8, 3)->setBulletVisible(false);
        whole.characters(8, 3)->setFontSize(22);
    }) << QStringList{"bullet|L|10|Point", "none|L|22|Sub", "*|L|*|"} << QString();
}

QString TestObjectModelContract::check(const QString& backend, const QString& text,
                                       const QList<ReadParagraph>& read, const QStringList& expected)
{
    QStringList described;
    for (const ReadParagraph& paragraph : read) {
        described << describe(paragraph);
    }
    bool same = described.size() == expected.size() && text == plainText(expected);
    for (qsizetype i = 0; same && i < expected.size(); ++i) {
        same = matches(expected[i], described[i]);
    }
    if (same) {
        return QString();
    }
    return QStringLiteral("%1 read \"%2\" as\n    %3\n")
        .arg(backend, QString(text).replace("\r\n", "\\r\\n"), described.join(QStringLiteral("\n    ")));
}

void TestObjectModelContract::sameCallsGiveTheSameText()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, officeDiffers);
    const QString wanted = QStringLiteral("expected\n    %1\n").arg(expected.join(QStringLiteral("\n    ")));

    {
        auto office = std::make_shared<fake::FakeOffice>();
        const auto shape = fake::FakeSlide::create(office, 1)->addShape(
            kShape, QStringLiteral("Template text\r\nSecond template line"));
        const auto whole = shape->textFrame()->textRange();
        steps(*whole);
        const QString failure =
            check(QStringLiteral("fake"), whole->text(), fromFake(shape->paragraphs()), expected);
        QVERIFY2(failure.isEmpty(), qPrintable(wanted + failure));
    }
    {
        PptxAutomation automation;
        const QString program =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        const auto whole =
            automation.create()->open(program)->slide(3)->shape(kShape)->textFrame()->textRange();
        steps(*whole);
        const QString deck = m_folder.filePath(QStringLiteral("file %1.pptx").arg(QTest::currentDataTag()));
        automation.savePresentation(deck);
        const QString failure = check(QStringLiteral("file"), whole->text(),
                                      fromFile(test::savedParagraphs(deck, 3, kShape)), expected);
        QVERIFY2(failure.isEmpty(), qPrintable(wanted + failure));
    }
    const QString file = m_folder.filePath(QStringLiteral("office %1.pptx").arg(QTest::currentDataTag()));
    QVERIFY(QFile::copy(m_officeTemplate, file));
    QString failure;
    {
        const auto automation = m_office->automation();
        auto presentation = automation->create()->open(file);
        auto whole = presentation->slide(1)->shape(kShape)->textFrame()->textRange();
        steps(*whole);
        // Reading the whole text hands every change to the shape.
        const QString text = whole->text();
        failure = check(QStringLiteral("office"), text, fromOffice(m_office->paragraphs(file, 1, kShape)),
                        expected);
    }
    m_office->closeAllDocuments();
    if (!officeDiffers.isEmpty()) {
        QEXPECT_FAIL("", qPrintable(officeDiffers), Continue);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(wanted + failure));
}

DECKWRIGHT_GUI_TEST_MAIN(TestObjectModelContract)
#include "test_object_model_contract.moc"
