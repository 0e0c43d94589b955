// Generation end to end against an office of the test's own: a plan in a store of its own, the
// Generate command, and the result read back from the office.

#include "editor/ui/Form1.h"
#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/StoredStatements.h"
#include "generator/libreoffice/UnoBoundary.h"
#include "plan/PlanSections.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "support/Files.h"
#include "support/Form1Controls.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"
#include "support/TestOffice.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace deckwright;
using namespace deckwright::test;

namespace {

// A part of a saved .pptx, empty when it is not there.
QByteArray readPart(const QString& pptx, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), pptx, part});
    return unzip.waitForFinished(30000) ? unzip.readAllStandardOutput() : QByteArray();
}

QString keyOf(int section)
{
    return PlanSections::all()[section].key;
}

QString shapeOf(int section)
{
    return PlanSections::all()[section].shapeName;
}

int slideOf(int section)
{
    return PlanSections::all()[section].slide;
}

// The sixteen statements of the plan: points with sub-points, a single line, a U+2019, a
// trailing line end, an empty and a missing section, and the line kinds at their edges.
QMap<int, QString> fullPlan()
{
    QMap<int, QString> plan;
    plan[0] = QStringLiteral("Market grew 18% last year\r\n- Three platforms lead\r\n- Prices fell 12%\r\n"
                             "Buyers want local control");
    plan[1] = QStringLiteral("A privacy-first home controller");
    plan[2] = QStringLiteral("Three incumbents\r\n- Nestor\u2019s hub is tied to its thermostat");
    plan[3] = QStringLiteral("Positioning\r\n- Local first\r\n");
    plan[4] = QString();
    // Section 5 is missing from the store.
    plan[6] = QStringLiteral("Launch plan\r\n   - spaced sub-point\r\n-");
    plan[7] = QStringLiteral("\u2013 en dash point\r\n* star point");
    for (int section = 8; section < 16; ++section) {
        plan[section] = QStringLiteral("Point %1\r\n- detail %1").arg(section);
    }
    return plan;
}

// The template's own text of a section, as the template builder lays out the guidance.
QStringList templateTexts(int section)
{
    QStringList result;
    for (const QString& line : PlanSections::all()[section].guidanceText.split(QStringLiteral("\r\n"))) {
        result << (line.startsWith(QLatin1Char('-')) ? QStringLiteral("\t") + line : line);
    }
    return result;
}

using test::reportedLines;
using test::shownTexts;

} // namespace

class TestGenerateOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void wholePlanLandsInTheOpenPresentation();
    void tableFillsRowByRow();
    void chartAndTimelineInTheLiveRun();
    void savedResultSurvivesTheNextRun();
    void failingRunsReportEveryFailedStep_data();
    void failingRunsReportEveryFailedStep();
    void declinedWarningSendsNothingToTheOffice();
    // Last: it ends the test's own office, so that the user's office is the only one running.
    void usersOwnOfficeIsNoticedAndKept();

private:
    QString workingCopy() const
    {
        return m_temp->filePath(QStringLiteral("deckwright-%1/marketing_plan_temp.pptx").arg(::geteuid()));
    }
    void storePlan(SettingsStore& store, const QMap<int, QString>& plan)
    {
        for (auto it = plan.begin(); it != plan.end(); ++it) {
            store.SaveSetting(kApplicationName, kProductTitle, keyOf(it.key()), it.value());
        }
    }
    // Runs the Generate command from the window's button, answering Yes to the warning that
    // the (test's) office is open.
    void clickGenerate(Form1& window, ScriptedMessageSeam& seam)
    {
        seam.queueAnswer(MessageAnswer::Yes);
        QTest::mouseClick(PushButton1(window), Qt::LeftButton);
    }

    TestOffice m_office{true};
    std::unique_ptr<LibreOfficeAutomation> m_automation;
    QTemporaryDir m_program;
    QString m_template;
    std::unique_ptr<QTemporaryDir> m_temp;
    QTemporaryDir m_settings;
    QList<float> m_pauses;
    QHash<int, std::function<void()>> m_duringPause;
};

void TestGenerateOffice::initTestCase()
{
    // As in the program: a connection the office has already closed fails its calls instead of
    // ending the process (the test framework's own handler would otherwise take the signal).
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY2(m_office.start(), qPrintable(m_office.error()));
    m_automation = m_office.automation();
    m_template = m_program.filePath(QStringLiteral("marketing_plan.pptx"));
    QVERIFY(QFile::copy(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                            QStringLiteral("/resources/marketing_plan.pptx"),
                        m_template));
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestGenerateOffice::init()
{
    m_office.closeAllDocuments();
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TEMP", QFile::encodeName(m_temp->path()));
    m_pauses.clear();
    m_duringPause.clear();
    LessonPlan::setPauseHook([this](float seconds) {
        m_pauses.append(seconds);
        if (const auto action = m_duringPause.value(int(m_pauses.size()))) {
            action();
        }
    });
}

void TestGenerateOffice::cleanup()
{
    LessonPlan::setPauseHook(nullptr);
}

void TestGenerateOffice::cleanupTestCase()
{
    m_office.stop();
}

void TestGenerateOffice::wholePlanLandsInTheOpenPresentation()
{
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(QStringLiteral("whole.sqlite")));
    const QMap<int, QString> plan = fullPlan();
    storePlan(store, plan);
    const QByteArray templateBefore = readFile(m_template);
    Form1 window(store);
    window.setAutomation(m_automation.get());
    window.setProgramFolder(m_program.path());
    txtProductName(window)->setText(QStringLiteral("Lumen Hub Marketing Plan"));
    txtMktPlan(window)->setText(QStringLiteral("Go-to-market plan 2026"));
    // A shape the user selects on slide 1 during the last pause must no longer be selected when
    // the run has finished.
    m_duringPause.insert(
        32, [this] { m_office.selectShape(TestOffice::kUntitled, 1, QStringLiteral("Plan Title")); });

    clickGenerate(window, seam);

    // The warning that the office is open, and nothing else.
    QVERIFY2(seam.shown().size() == 1, shownTexts(seam).constData());
    QCOMPARE(m_office.windowCount(TestOffice::kUntitled), 1);
    QCOMPARE(m_office.windowCount(workingCopy()), 0);
    QCOMPARE(texts(m_office.paragraphs(TestOffice::kUntitled, 1, QStringLiteral("Plan Title"))),
             QStringList{"Go-to-market plan 2026"});
    QCOMPARE(texts(m_office.paragraphs(TestOffice::kUntitled, 1, QStringLiteral("Product Line"))),
             (QStringList{"Lumen Hub ", "Marketing Plan"}));
    for (int section = 0; section < 16; ++section) {
        const auto paragraphs =
            m_office.paragraphs(TestOffice::kUntitled, slideOf(section), shapeOf(section));
        if (plan.value(section).isEmpty()) {
            QCOMPARE(texts(paragraphs), templateTexts(section));
        } else {
            QCOMPARE(placedParagraphs(paragraphs), placedStatement(plan[section]));
        }
    }
    QVERIFY(m_office.isModified(TestOffice::kUntitled));
    QCOMPARE(m_office.currentSlide(TestOffice::kUntitled), 1);
    QVERIFY(!m_office.hasSelection(TestOffice::kUntitled));
    QCOMPARE(readFile(m_template), templateBefore);
    QCOMPARE(readFile(workingCopy()), templateBefore);
    // 0.5 s after each line of slide 1, after every section and after each of the 14 placements.
    QCOMPARE(m_pauses, QList<float>(2 + 16 + 14, 0.5F));
}

// The window's run makes a pipe table a table of the presentation, filled a row per short pause,
// and leaves the rest of the run as it was.
void TestGenerateOffice::tableFillsRowByRow()
{
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(QStringLiteral("table.sqlite")));
    int pricing = 0;
    while (PlanSections::all()[pricing].caption != QLatin1String("Pricing")) {
        ++pricing;
    }
    storePlan(store, {{pricing, QStringLiteral("Compare\r\n| Product | Price |\r\n|---|---:|\r\n"
                                               "| Lumen | 129.00 |\r\n| Arco | 99.50 |")}});
    Form1 window(store);
    window.setAutomation(m_automation.get());
    window.setProgramFolder(m_program.path());

    clickGenerate(window, seam);

    QVERIFY2(seam.shown().size() == 1, shownTexts(seam).constData());
    const QString saved = m_settings.filePath(QStringLiteral("table.pptx"));
    m_office.saveCopy(TestOffice::kUntitled, saved);
    const QList<test::SavedTable> tables = test::savedTables(saved, slideOf(pricing));
    QCOMPARE(tables.size(), 1);
    QCOMPARE(tables.first().rows,
             (QList<QStringList>{{"Product", "Price"}, {"Lumen", "129.00"}, {"Arco", "99.50"}}));
    QCOMPARE(tables.first().aligned.last().last(), QStringLiteral("r"));
    QCOMPARE(m_pauses.count(0.1F), 3);
}

// The window's run makes a pie the office's own chart object holding the table's data, and a
// timeline a group of markers and labels grown a row per short pause, with notes beside the chart.
void TestGenerateOffice::chartAndTimelineInTheLiveRun()
{
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(QStringLiteral("chart.sqlite")));
    const auto sectionCalled = [](const char* caption) {
        int section = 0;
        while (PlanSections::all()[section].caption != QLatin1String(caption)) {
            ++section;
        }
        return section;
    };
    const int distribution = sectionCalled("Distribution");
    const int schedule = sectionCalled("Schedule");
    storePlan(store,
              {{distribution, QStringLiteral("| Channel | Share |\r\n|---|---:|\r\n| Retail | 60% |\r\n"
                                             "| Online | 40% |\r\nChart: pie")},
               {schedule, QStringLiteral("| When | What |\r\n|---|---|\r\n| Q1 | Pilot |\r\n"
                                         "| Q2 | Launch |\r\n| Q3 | Shops |\r\nChart: timeline")}});
    store.SaveSetting(kApplicationName, kProductTitle, PlanSections::all()[distribution].notesKey,
                      QStringLiteral("Shops first."));
    Form1 window(store);
    window.setAutomation(m_automation.get());
    window.setProgramFolder(m_program.path());

    clickGenerate(window, seam);

    QVERIFY2(seam.shown().size() == 1, shownTexts(seam).constData());
    const QString saved = m_settings.filePath(QStringLiteral("chart.pptx"));
    m_office.saveCopy(TestOffice::kUntitled, saved);
    const QString chart = test::savedChartPart(saved, slideOf(distribution));
    QCOMPARE(chart.count(QLatin1String("<c:pieChart>")), 1);
    QCOMPARE(test::cachedChartValues(chart, QStringLiteral("c:cat")), (QStringList{"Retail", "Online"}));
    QCOMPARE(test::cachedChartValues(chart, QStringLiteral("c:val")), (QStringList{"60", "40"}));
    QVERIFY(test::savedTables(saved, slideOf(distribution)).isEmpty());
    const QByteArray timeline =
        readPart(saved, QStringLiteral("ppt/slides/slide%1.xml").arg(slideOf(schedule)));
    QCOMPARE(timeline.count("prst=\"ellipse\""), 3);
    QCOMPARE(timeline.count("<p:grpSp>"), 1);
    for (const char* text : {"Q1", "Q2", "Q3", "Pilot", "Launch", "Shops"}) {
        QVERIFY2(timeline.contains(QByteArray("<a:t>") + text + "</a:t>"), text);
    }
    QVERIFY(test::savedNotesPart(saved, slideOf(distribution)).contains(QLatin1String("Shops first.")));
    // A pause after each of the timeline's rows, besides the run's own.
    QVERIFY(m_pauses.count(0.1F) >= 3);
}

void TestGenerateOffice::savedResultSurvivesTheNextRun()
{
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(QStringLiteral("twice.sqlite")));
    storePlan(store, {{0, QStringLiteral("First run")}});
    Form1 window(store);
    window.setAutomation(m_automation.get());
    window.setProgramFolder(m_program.path());
    const QString saved = m_program.filePath(QStringLiteral("my plan.pptx"));

    clickGenerate(window, seam);
    QCOMPARE(m_office.windowCount(TestOffice::kUntitled), 1);
    const QString firstTitle = m_office.title(TestOffice::kUntitled);
    m_office.saveAs(TestOffice::kUntitled, saved);
    const QByteArray savedBytes = readFile(saved);
    QVERIFY(!savedBytes.isEmpty());
    storePlan(store, {{0, QStringLiteral("Second run")}});
    clickGenerate(window, seam);

    // The user's file is theirs: the next run neither writes it nor shows it.
    QCOMPARE(readFile(saved), savedBytes);
    QCOMPARE(m_office.windowCount(saved), 1);
    QCOMPARE(texts(m_office.paragraphs(saved, 2, "Rectangle 98")), (QStringList{"First run", ""}));
    QCOMPARE(m_office.windowCount(TestOffice::kUntitled), 1);
    QCOMPARE(m_office.windowCount(workingCopy()), 0);
    QCOMPARE(texts(m_office.paragraphs(TestOffice::kUntitled, 2, "Rectangle 98")),
             (QStringList{"Second run", ""}));
    QVERIFY2(firstTitle.startsWith("Untitled ") &&
                 m_office.title(TestOffice::kUntitled).startsWith("Untitled "),
             qPrintable(firstTitle + " / " + m_office.title(TestOffice::kUntitled)));
    QVERIFY(m_office.isModified(TestOffice::kUntitled));
    // The placement left slide 2 in view; the run ends on slide 1.
    QCOMPARE(m_office.currentSlide(TestOffice::kUntitled), 1);
    // Each click asked first, since the office was open, and nothing failed.
    QVERIFY2(seam.shown().size() == 2, shownTexts(seam).constData());
    QCOMPARE(seam.shown().last().buttons, MessageButtons::YesNo);
}

void TestGenerateOffice::failingRunsReportEveryFailedStep_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QList<int>>("lines");
    // Statements are stored for the first and the last section.
    // A run that cannot go on stops with one report that says so.
    QTest::newRow("template missing, no earlier copy") << "no template" << QList<int>{104};
    QTest::newRow("office not installed") << "not installed" << QList<int>{100, 102};
    QTest::newRow("shape on slide 4 renamed") << "renamed shape" << QList<int>{136};
}

void TestGenerateOffice::failingRunsReportEveryFailedStep()
{
    QFETCH(QString, scenario);
    QFETCH(QList<int>, lines);
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(scenario + QStringLiteral(".sqlite")));
    QMap<int, QString> plan{{0, QStringLiteral("First")}, {15, QStringLiteral("Last")}};
    QTemporaryDir program;
    LibreOfficeAutomation::Options options = m_office.automationOptions();
    if (scenario == "not installed") {
        QVERIFY(QFile::copy(m_template, program.filePath("marketing_plan.pptx")));
        options.officeProgram = program.filePath(QStringLiteral("no-such-office/soffice"));
        options.pipeName =
            QStringLiteral("deckwright_test_nobody_%1").arg(QCoreApplication::applicationPid());
    } else if (scenario == "renamed shape") {
        m_office.saveAlteredCopy(m_template, program.filePath("marketing_plan.pptx"),
                                 [](const auto& document) {
                                     TestOffice::renameShape(document, 4, QStringLiteral("Rectangle 18"),
                                                             QStringLiteral("Rectangle 19"));
                                 });
        for (int section = 0; section < 16; ++section) {
            plan[section] = QStringLiteral("Statement %1").arg(section);
        }
    }
    storePlan(store, plan);
    LibreOfficeAutomation automation(options);

    LessonPlan::GenerateMarketPlan(
        {automation, LessonPlan::storedStatements(store), [] { return QStringLiteral("Acme"); },
         [] { return QStringLiteral("Plan"); }, program.path(), QProcessEnvironment::systemEnvironment()});

    QVERIFY2(reportedLines(seam, kLocationGenerateMarketPlan) == lines, shownTexts(seam).constData());
    if (scenario != "renamed shape") {
        QVERIFY2(seam.shown().last().text.contains("The run stopped here"), shownTexts(seam).constData());
    } else {
        QCOMPARE(texts(m_office.paragraphs(TestOffice::kUntitled, 4, "Rectangle 19")), templateTexts(2));
        QCOMPARE(texts(m_office.paragraphs(TestOffice::kUntitled, 5, "Rectangle 3")).first(),
                 QStringLiteral("Statement 3"));
    }
}

void TestGenerateOffice::declinedWarningSendsNothingToTheOffice()
{
    ScriptedMessageSeam seam;
    seam.queueAnswer(MessageAnswer::No);
    SettingsStore store(m_settings.filePath(QStringLiteral("declined.sqlite")));
    storePlan(store, {{0, QStringLiteral("Never placed")}});
    Form1 window(store);
    window.setAutomation(m_automation.get());
    window.setProgramFolder(m_program.path());

    QTest::mouseClick(PushButton1(window), Qt::LeftButton);

    QCOMPARE(seam.shown().size(), 2);
    QCOMPARE(seam.shown().last().text, QStringLiteral("Make sure LibreOffice Impress is closed first."));
    QVERIFY(!QFile::exists(workingCopy()));
    QCOMPARE(m_office.windowCount(TestOffice::kUntitled), 0);
    QVERIFY(m_pauses.isEmpty());
}

// A person's office, started the ordinary way with their own profile, listening on no pipe and
// holding a document of theirs with changes they have not saved.
void TestGenerateOffice::usersOwnOfficeIsNoticedAndKept()
{
    m_office.stop();
    const QString program = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    LibreOfficeAutomation::Options options;
    options.pipeName = QStringLiteral("deckwright_test_own_%1").arg(QCoreApplication::applicationPid());
    options.officeProgram = program;
    LibreOfficeAutomation automation(options);
    // An office an earlier run started and ended may still be on its way out.
    QTRY_VERIFY2_WITH_TIMEOUT(!automation.isRunningForUser(),
                              "another office of this user runs; it would be warned about", 20000);

    const QString mine = home.filePath(QStringLiteral("my own.pptx"));
    QVERIFY(QFile::copy(m_template, mine));
    QProcess users;
    users.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const auto officeShows = [&] {
        // A new profile makes the office ask to be started once more (exit code 81).
        if (users.state() == QProcess::NotRunning) {
            users.start(program + QStringLiteral(".bin"),
                        {QStringLiteral("--norestore"), QStringLiteral("--nologo"), mine});
            users.waitForStarted();
        }
        // Its window shows once it has started up; only then can a second start reach it.
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("LibreOffice")});
        return search.waitForFinished() && search.exitCode() == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(officeShows(), 90000);
    const qint64 usersOffice = users.processId();
    // The test looks in through a pipe of its own, handed over as a second start would.
    const QString lookPipe = options.pipeName + QStringLiteral("_look");
    QCOMPARE(QProcess::execute(program + QStringLiteral(".bin"),
                               {QStringLiteral("--accept=pipe,name=%1;urp;").arg(lookPipe)}),
             0);
    TestOffice look;
    QTRY_VERIFY_WITH_TIMEOUT(look.attach(lookPipe), 30000);
    // Their own presentation, open with changes they have not saved (this office has no word
    // processor installed, so the unsaved document is a presentation).
    QTRY_COMPARE_WITH_TIMEOUT(look.windowCount(mine), 1, 30000);
    look.setModified(mine, true);
    const QStringList myText = texts(look.paragraphs(mine, 2, QStringLiteral("Rectangle 98")));
    const QByteArray myBytes = readFile(mine);
    const auto untouched = [&] {
        return look.windowCount(mine) == 1 && look.isModified(mine) &&
               texts(look.paragraphs(mine, 2, QStringLiteral("Rectangle 98"))) == myText &&
               readFile(mine) == myBytes;
    };
    ScriptedMessageSeam seam;
    SettingsStore store(m_settings.filePath(QStringLiteral("users-office.sqlite")));
    storePlan(store, {{0, QStringLiteral("From the plan")}});
    Form1 window(store);
    window.setAutomation(&automation);
    window.setProgramFolder(m_program.path());

    // No: the warning, the closing advice, and nothing reaches the office.
    seam.queueAnswer(MessageAnswer::No);
    QTest::mouseClick(PushButton1(window), Qt::LeftButton);
    QVERIFY2(seam.shown().size() == 2, shownTexts(seam).constData());
    QCOMPARE(seam.shown().first().buttons, MessageButtons::YesNo);
    bool listening = true;
    try {
        automation.attach();
    } catch (const om::AutomationError&) {
        listening = false;
    }
    QVERIFY(!listening);
    QCOMPARE(look.windowCount(TestOffice::kUntitled), 0);
    QVERIFY(untouched());

    // Yes: the run takes place in that same office, beside the user's document, which stays as it was.
    seam.clear();
    clickGenerate(window, seam);
    QVERIFY2(seam.shown().size() == 1, shownTexts(seam).constData());
    QCOMPARE(look.windowCount(TestOffice::kUntitled), 1);
    QCOMPARE(texts(look.paragraphs(TestOffice::kUntitled, 2, QStringLiteral("Rectangle 98"))),
             (QStringList{"From the plan", ""}));
    QVERIFY(untouched());
    QCOMPARE(users.state(), QProcess::Running);
    QCOMPARE(users.processId(), usersOffice);

    look.stop();
    if (!users.waitForFinished(30000)) {
        users.kill();
        users.waitForFinished(10000);
    }
}

DECKWRIGHT_GUI_TEST_MAIN(TestGenerateOffice)
#include "test_generate_office.moc"
