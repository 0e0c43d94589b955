// Fault drills for a generation run against a real, visible office of the test's own: the office
// killed half-way, templates that are not what they should be, a temporary folder that is not
// there, and statements no one would type but someone will paste.

#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/StoredStatements.h"
#include "generator/libreoffice/UnoBoundary.h"
#include "plan/PlanSections.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "support/DesktopSession.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"
#include "support/TestOffice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <csignal>
#include <unistd.h>

using namespace deckwright;
using namespace deckwright::e2e;
using deckwright::test::placedStatement;
using deckwright::test::TestOffice;

namespace {

QString shapeOf(int section)
{
    return PlanSections::all()[section].shapeName;
}

int slideOf(int section)
{
    return PlanSections::all()[section].slide;
}

// The steps of GenerateMarketPlan that the shown reports cite, in order; -1 for any other message.
QList<int> reportedLines(const ScriptedMessageSeam& seam)
{
    return test::reportedLines(seam, kLocationGenerateMarketPlan);
}

using test::shownTexts;

// The lookup step of every section from `first` on.
QList<int> lookupLines(int first, int last = 15)
{
    QList<int> lines;
    for (int k = first; k <= last; ++k) {
        lines << 124 + 6 * k;
    }
    return lines;
}

// Where two lists of paragraphs first differ, for a readable failure.
QByteArray firstDifference(const QStringList& actual, const QStringList& expected)
{
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i, QStringLiteral("<none>"));
        const QString e = expected.value(i, QStringLiteral("<none>"));
        if (a != e) {
            return QStringLiteral("%1 paragraphs, %2 expected; #%3 is \"%4\", expected \"%5\"")
                .arg(actual.size())
                .arg(expected.size())
                .arg(i)
                .arg(a.left(120), e.left(120))
                .toUtf8();
        }
    }
    return QByteArray();
}

} // namespace

class TestGenerationDrills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void brokenTemplatesReportOnlyWhatFails_data();
    void brokenTemplatesReportOnlyWhatFails();
    void missingTemporaryFolderIsReportedWhereTheCopyIsMade();
    void unusualTextIsPlacedExactly_data();
    void unusualTextIsPlacedExactly();
    // Last: it ends the fixture's office, and the drills after it would use the one it starts.
    void officeKilledHalfWayReportsEachStepAndNextRunStartsAnew();

private:
    // Runs one generation with the given office options, plan and template folder.
    void generate(LibreOfficeAutomation& automation, const QString& programFolder,
                  const QString& productName = QStringLiteral("Acme"),
                  const QString& planTitle = QStringLiteral("Plan"));
    void storeEverySection(const QString& statement);
    // Ends every office that was started on `pipe` and still runs: those were started by this
    // test's generation runs, and nothing else uses the test's own pipe name.
    void endOfficesOn(const QString& pipe);

    std::unique_ptr<PrivateDisplay> m_display;
    std::unique_ptr<TestOffice> m_office;
    QTemporaryDir m_program;
    QString m_template;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<SettingsStore> m_store;
    int m_pauses = 0;
    std::function<void(int)> m_onPause;
};

void TestGenerationDrills::initTestCase()
{
    // As in the program: a write to an office that went away fails as a call.
    std::signal(SIGPIPE, SIG_IGN);
    // The office the program drives has windows; so does this one, on a display of the test's own.
    m_display = std::make_unique<PrivateDisplay>();
    const bool visible = !m_display->name().isEmpty();
    if (visible) {
        qputenv("DISPLAY", m_display->name().toLatin1());
    }
    m_office = std::make_unique<TestOffice>(!visible);
    QVERIFY2(m_office->start(), qPrintable(m_office->error()));
    m_template = m_program.filePath(QStringLiteral("marketing_plan.pptx"));
    QVERIFY(QFile::copy(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                            QStringLiteral("/resources/marketing_plan.pptx"),
                        m_template));
}

void TestGenerationDrills::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TEMP", QFile::encodeName(m_temp->path()));
    m_settings = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<SettingsStore>(m_settings->filePath(QStringLiteral("settings.sqlite")));
    m_pauses = 0;
    m_onPause = nullptr;
    LessonPlan::setPauseHook([this](float) {
        ++m_pauses;
        if (m_onPause) {
            m_onPause(m_pauses);
        }
    });
}

void TestGenerationDrills::cleanup()
{
    LessonPlan::setPauseHook(nullptr);
    try {
        m_office->closeAllDocuments();
    } catch (const std::exception&) {
        // The drill that kills the office leaves nothing to close.
    }
}

void TestGenerationDrills::cleanupTestCase()
{
    if (m_office) {
        const QString pipe = m_office->pipeName();
        m_office->stop();
        endOfficesOn(pipe);
    }
}

void TestGenerationDrills::generate(LibreOfficeAutomation& automation, const QString& programFolder,
                                    const QString& productName, const QString& planTitle)
{
    LessonPlan::GenerateMarketPlan({automation, LessonPlan::storedStatements(*m_store),
                                    [&] { return productName; }, [&] { return planTitle; }, programFolder,
                                    QProcessEnvironment::systemEnvironment()});
}

void TestGenerationDrills::storeEverySection(const QString& statement)
{
    for (int k = 0; k < 16; ++k) {
        m_store->SaveSetting(kApplicationName, kProductTitle, PlanSections::all()[k].key, statement.arg(k));
    }
}

void TestGenerationDrills::endOfficesOn(const QString& pipe)
{
    const QString needle = QStringLiteral("pipe,name=%1;").arg(pipe);
    for (const qint64 pid : processesMentioning(needle)) {
        endProcess(pid);
    }
}

void TestGenerationDrills::officeKilledHalfWayReportsEachStepAndNextRunStartsAnew()
{
    ScriptedMessageSeam seam;
    storeEverySection(QStringLiteral("Section %1\r\n- detail"));
    const qint64 officePid = m_office->processId();
    // Pauses 1 and 2 follow slide 1; each section then pauses after its placement and after
    // itself. Pause 8 ends section 2: the office dies before section 3 is looked up.
    m_onPause = [&](int pause) {
        if (pause == 8) {
            ::kill(pid_t(officePid), SIGKILL);
        }
    };
    auto automation = m_office->automation();
    QElapsedTimer timer;
    timer.start();
    generate(*automation, m_program.path());
    qInfo("the run with its office killed returned after %.1f s", timer.elapsed() / 1000.0);

    // One report per step that needed the office, and the run went to its end.
    const QList<int> expected = lookupLines(3) + QList<int>{224, 226};
    QVERIFY2(reportedLines(seam) == expected, shownTexts(seam).constData());
    for (const Message& message : seam.shown()) {
        QCOMPARE(message.title, QStringLiteral("Application Error"));
        QVERIFY2(!message.text.startsWith(QStringLiteral("\r\n")), "a report without a description");
    }

    // The next run starts a new office on the same pipe and fills the presentation.
    seam.clear();
    m_onPause = nullptr;
    storeEverySection(QStringLiteral("Second run %1"));
    generate(*automation, m_program.path());
    QVERIFY2(seam.shown().isEmpty(), shownTexts(seam).constData());
    TestOffice probe;
    QVERIFY2(probe.attach(m_office->pipeName()), qPrintable(probe.error()));
    QCOMPARE(texts(probe.paragraphs(TestOffice::kUntitled, 17, shapeOf(15))),
             (QStringList{"Second run 15", ""}));
    QCOMPARE(texts(probe.paragraphs(TestOffice::kUntitled, 1, QStringLiteral("Plan Title"))),
             QStringList{"Plan"});

    // The office the run started is ended with the fixture's, by the pipe they share.
    probe.stop();
}

void TestGenerationDrills::brokenTemplatesReportOnlyWhatFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("lines");

    // Every section has a statement; a file that is no presentation stops the run where it is
    // opened, with one report, a template of three slides fails only the sections beyond them.
    QTest::newRow("text file named .pptx") << "text" << QList<int>{108};
    QTest::newRow("three slides") << "three slides" << lookupLines(2);
}

void TestGenerationDrills::brokenTemplatesReportOnlyWhatFails()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, lines);
    ScriptedMessageSeam seam;
    storeEverySection(QStringLiteral("Statement %1"));
    QTemporaryDir program;
    const QString broken = program.filePath(QStringLiteral("marketing_plan.pptx"));
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(broken, "Slide 1: title\nSlide 2: not really a presentation\n"));
    } else {
        m_office->saveAlteredCopy(m_template, broken,
                                  [](const auto& document) { TestOffice::keepFirstSlides(document, 3); });
    }
    auto automation = m_office->automation();

    generate(*automation, program.path());

    QVERIFY2(reportedLines(seam) == lines, shownTexts(seam).constData());
    if (kind != QLatin1String("three slides")) {
        // What the office made of the file is not left open in front of the user either.
        QCOMPARE(m_office->windowCount(TestOffice::kUntitled), 0);
    } else {
        QCOMPARE(texts(m_office->paragraphs(TestOffice::kUntitled, 3, shapeOf(1))),
                 (QStringList{"Statement 1", ""}));
    }
}

void TestGenerationDrills::missingTemporaryFolderIsReportedWhereTheCopyIsMade()
{
    ScriptedMessageSeam seam;
    m_store->SaveSetting(kApplicationName, kProductTitle, PlanSections::all()[0].key,
                         QStringLiteral("Only one"));
    const QString missing = m_temp->filePath(QStringLiteral("not/there"));
    qputenv("TEMP", QFile::encodeName(missing));
    auto automation = m_office->automation();

    generate(*automation, m_program.path());

    // The copy step says which folder is missing, and the run stops there: nothing to open.
    QVERIFY2(reportedLines(seam) == QList<int>{104}, shownTexts(seam).constData());
    QVERIFY2(seam.shown().first().text.contains(missing), shownTexts(seam).constData());
    QVERIFY(!QFileInfo::exists(missing));
}

void TestGenerationDrills::unusualTextIsPlacedExactly_data()
{
    QTest::addColumn<QString>("statement");

    QStringList lines;
    for (int i = 0; i < 10000; ++i) {
        lines << (i % 3 == 2 ? QStringLiteral("- detail %1").arg(i) : QStringLiteral("Line %1").arg(i));
    }
    QTest::newRow("10,000 lines") << lines.join(QStringLiteral("\r\n"));
    QTest::newRow("1 MB") << QStringList(1024, QString(1022, QLatin1Char('m'))).join(QStringLiteral("\r\n"));
    QTest::newRow("lines of 10,000 characters")
        << QStringList{QString(10000, QLatin1Char('a')),
                       QStringLiteral("- ") + QString(9998, QLatin1Char('b'))}
               .join(QStringLiteral("\r\n"));
    QTest::newRow("tabs") << QStringLiteral(
        "\tindented point\r\n\t- tab before the dash\r\n  - spaced\tsub-point\t");
    QString controls;
    for (char16_t c = 1; c < 32; ++c) {
        if (c != u'\r' && c != u'\n') {
            controls += QChar(c);
        }
    }
    QTest::newRow("control characters")
        << QStringLiteral("before ") + controls + QChar(0x7f) + QStringLiteral(" after");
    QTest::newRow("emoji") << QStringLiteral(
        "Launch \U0001F680\r\n- families \U0001F469\u200D\U0001F469\u200D\U0001F467 "
        "\u00e9\u0301 \U0001F1EB\U0001F1F7");
    QTest::newRow("right to left") << QStringLiteral(
        "\u05E9\u05DC\u05D5\u05DD 2025\r\n- \u0645\u0631\u062D\u0628\u0627 "
        "mixed \u202Ereversed\u202C end");
}

void TestGenerationDrills::unusualTextIsPlacedExactly()
{
    QFETCH(QString, statement);
    ScriptedMessageSeam seam;
    // One section of each strip, or for the statements that take a minute to place only one;
    // the product name and the plan title get the same text.
    const QList<int> sections = statement.size() > 100000 ? QList<int>{10} : QList<int>{1, 10};
    for (const int section : sections) {
        m_store->SaveSetting(kApplicationName, kProductTitle, PlanSections::all()[section].key, statement);
    }
    auto automation = m_office->automation();
    QElapsedTimer timer;
    timer.start();
    generate(*automation, m_program.path(), statement, statement);
    qInfo("placed in %.1f s", timer.elapsed() / 1000.0);

    QVERIFY2(seam.shown().isEmpty(), shownTexts(seam).constData());
    const auto officeLines = [](const QString& text) { return text.split(QStringLiteral("\r\n")); };
    // Thousands of paragraphs are read back as a user's file is, saved and parsed: read one call
    // at a time, ten thousand once took the office down on a busy machine. An office that goes
    // down while the results are read fails this check, not the whole drill.
    const bool long_ = statement.count(QStringLiteral("\r\n")) > 5000;
    const QString saved = m_temp->filePath(QStringLiteral("placed.odp"));
    try {
        if (long_) {
            m_office->saveCopy(TestOffice::kUntitled, saved);
        }
        const auto read = [&](int slide, const QString& shape, bool described) {
            const auto paragraphs = long_ ? test::savedOdpParagraphs(saved, slide, shape)
                                          : m_office->paragraphs(TestOffice::kUntitled, slide, shape);
            return described ? placedParagraphs(paragraphs) : texts(paragraphs);
        };
        QStringList title = read(1, QStringLiteral("Plan Title"), false);
        QVERIFY2(title == officeLines(statement), firstDifference(title, officeLines(statement)).constData());
        QStringList product = read(1, QStringLiteral("Product Line"), false);
        const QStringList productExpected = officeLines(LessonPlan::productLine(statement));
        QVERIFY2(product == productExpected, firstDifference(product, productExpected).constData());
        for (const int section : sections) {
            const QStringList actual = read(slideOf(section), shapeOf(section), true);
            const QStringList expected = placedStatement(statement);
            QVERIFY2(actual == expected, firstDifference(actual, expected).constData());
        }
    } catch (const std::exception& error) {
        QFAIL(qPrintable(
            QStringLiteral("the office could not be read: %1").arg(QString::fromUtf8(error.what()))));
    }
}

QTEST_GUILESS_MAIN(TestGenerationDrills)
#include "test_generation_drills.moc"
