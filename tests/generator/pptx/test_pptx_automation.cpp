// The presentation-file backend without an office: what its text holds after the text
// placement, what a run of text may carry into the XML, and which templates it takes.

#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "generator/pptx/PptxAutomation.h"
#include "generator/pptx/ShapeTextXml.h"
#include "support/FakeObjectModel.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace deckwright;

namespace {

QString programTemplate()
{
    return qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
}

} // namespace

class TestPptxAutomation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LessonPlan::setPauseHook([](float) {});
    }

    // The same lines placed in the file and in the fake office read back the same, paragraph by
    // paragraph, and the saved shape holds them with their bullets and sizes.
    void placementReadsAsInTheOffice_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("point and sub-point") << QStringList{"Positioning.", "- Statement"};
        QTest::newRow("spaces before a dash, bare dash") << QStringList{"  - spaced", "-", "* star"};
        QTest::newRow("empty lines, last one too") << QStringList{"", "Point", ""};
        QTest::newRow("one line") << QStringList{"Only"};
    }

    void placementReadsAsInTheOffice()
    {
        QFETCH(QStringList, lines);
        PptxAutomation automation;
        const auto slide = automation.create()->open(programTemplate())->slide(3);
        LessonPlan::updateText(lines, slide->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange());
        auto office = std::make_shared<fake::FakeOffice>();
        const auto fakeShape = fake::FakeSlide::create(office, 3)->addShape(QStringLiteral("Rectangle 3"),
                                                                            QStringLiteral("Template"));
        LessonPlan::updateText(lines, fakeShape->textFrame()->textRange());
        QCOMPARE(slide->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange()->text(),
                 fakeShape->textFrame()->textRange()->text());

        QTemporaryDir folder;
        const QString deck = folder.filePath(QStringLiteral("deck.pptx"));
        automation.savePresentation(deck);
        const QList<test::SavedParagraph> saved =
            test::savedParagraphs(deck, 3, QStringLiteral("Rectangle 3"));
        QCOMPARE(saved.size(), lines.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool subPoint = lines[i].trimmed().startsWith(QLatin1Char('-'));
            QCOMPARE(saved[i].text, subPoint             ? QLatin1Char('\t') + lines[i]
                                    : lines[i].isEmpty() ? QStringLiteral(" ")
                                                         : lines[i]);
            QCOMPARE(saved[i].bullet, subPoint ? QStringLiteral("none") : QStringLiteral("\u2022"));
            QCOMPARE(saved[i].sizes, QList<int>{subPoint ? 2200 : 2400});
        }
        QCOMPARE(saved.last().bullet, QStringLiteral("none"));
    }

    // Every character a statement can hold gives text XML 1.0 allows, as the office writes it.
    void runTextIsValidXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("vertical tab") << QStringLiteral("a\vb") << QStringLiteral("a_x000b_b");
        QTest::newRow("other controls dropped") << QStringLiteral("a\x01\x08\x0c\x0e\x1f"
                                                                  "b")
                                                << QStringLiteral("ab");
        QTest::newRow("tab kept") << QStringLiteral("\t- x") << QStringLiteral("\t- x");
        QTest::newRow("non-characters, lone surrogates")
            << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("b") +
                   QChar(0xDC00)
            << QStringLiteral("ab");
        QTest::newRow("emoji kept") << QStringLiteral("\U0001F600 \u2019")
                                    << QStringLiteral("\U0001F600 \u2019");
        QTest::newRow("an escape typed by hand")
            << QStringLiteral("_x0041_") << QStringLiteral("_x005f_x0041_");
    }

    void runTextIsValidXml()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(pptx::runText(text), written);
    }

    // What the backend cannot fill goes to the office, with the reason.
    void takesOnlyTemplatesItCanFill_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("ours") << programTemplate() << QByteArray() << QString();
        QTest::newRow("another format")
            << QStringLiteral("team.odp") << QByteArray("x") << QStringLiteral("not a .pptx");
        QTest::newRow("not a zip") << QStringLiteral("team.pptx") << QByteArray("plain text")
                                   << QStringLiteral("not a readable zip");
        QTest::newRow("missing") << QStringLiteral("gone.pptx") << QByteArray()
                                 << QStringLiteral("cannot be opened");
    }

    void takesOnlyTemplatesItCanFill()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QTemporaryDir folder;
        const QString path = file.startsWith(QLatin1Char('/')) ? file : folder.filePath(file);
        if (!content.isEmpty()) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(content);
        }
        QString reason;
        QCOMPARE(PptxAutomation::canFill(path, &reason), why.isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }

    // A slide or shape the template lacks fails its step with a reason, as in the office.
    void missingSlidesAndShapesFail()
    {
        PptxAutomation automation;
        const auto presentation = automation.attach()->openUntitled(programTemplate());
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, presentation->slide(18));
        QVERIFY_THROWS_EXCEPTION(om::AutomationError,
                                 presentation->slide(4)->shape(QStringLiteral("Rectangle 19")));
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, presentation->slide(1)->shape(99));
    }
};

DECKWRIGHT_GUI_TEST_MAIN(TestPptxAutomation)
#include "test_pptx_automation.moc"
