#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/TemplateChoice.h"
#include "generator/WorkingCopy.h"
#include "plan/PlanSections.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "support/FakeObjectModel.h"
#include "support/Files.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<deckwright::Audience>)

using namespace deckwright;
using deckwright::test::readFile;
using deckwright::test::writeFile;
using namespace deckwright::fake;

namespace {

const QByteArray kTemplateBytes = QByteArrayLiteral("the template's bytes");

QString keyOf(int section)
{
    return PlanSections::all()[section].key;
}

// One generation run against the fake office, with its program folder, temporary folder and
// store of its own. The pause hook counts pauses instead of waiting and may run an action at a
// chosen pause, as a user typing during the run would.
struct Run
{
    ScriptedMessageSeam seam;
    QTemporaryDir program;
    QTemporaryDir temp;
    std::shared_ptr<FakeOffice> office = std::make_shared<FakeOffice>();
    FakeAutomation automation{office};
    QHash<QString, QString> store;
    QString productName = QStringLiteral("Acme Marketing Plan");
    QString planTitle = QStringLiteral("Plan for the launch year");
    QList<float> pauses;
    QHash<int, std::function<void()>> duringPause;
    std::function<void(const QString& key)> beforeRead = [](const QString&) {};
    std::function<bool()> stopRequested = [] { return false; };
    QProcessEnvironment environment;
    std::vector<Audience> audiences;
    std::optional<Audience> onlyAudience;

    Run()
    {
        QVERIFY(writeFile(program.filePath(QStringLiteral("marketing_plan.pptx")), kTemplateBytes));
        environment.insert(QStringLiteral("TEMP"), temp.path());
        // A fresh folder, when one is needed, goes where the test cleans up.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), temp.filePath(QStringLiteral("data")));
        automation.application()->setOpenRequiresFile(true);
    }

    QString privateFolder() const { return temp.filePath(QStringLiteral("deckwright-%1").arg(::geteuid())); }
    QString workingCopy() const { return privateFolder() + QStringLiteral("/marketing_plan_temp.pptx"); }

    void generate()
    {
        LessonPlan::setPauseHook([this](float seconds) {
            pauses.append(seconds);
            if (const auto action = duringPause.value(int(pauses.size()))) {
                action();
            }
        });
        LessonPlan::GenerateMarketPlan({automation,
                                        [this](const QString& key) {
                                            beforeRead(key);
                                            return store.value(key);
                                        },
                                        [this] { return productName; },
                                        [this] { return planTitle; },
                                        program.path(),
                                        environment,
                                        stopRequested,
                                        QString(),
                                        {},
                                        {},
                                        [this](const QString& key) { return store.value(key); },
                                        [this] { return audiences; },
                                        onlyAudience});
        LessonPlan::setPauseHook(nullptr);
    }

    std::shared_ptr<FakePresentation> presentation() const
    {
        const auto& opened = automation.application()->presentations();
        return opened.isEmpty() ? nullptr : opened.last();
    }

    QStringList textOf(int slide, const QString& shape) const
    {
        return presentation()->fakeSlide(slide)->fakeShape(shape)->body().paragraphTexts();
    }

    // The step numbers of the reports shown, each checked to name the generator.
    QList<int> reportedLines() const { return test::reportedLines(seam, kLocationGenerateMarketPlan); }
};

QString shapeOf(int section)
{
    return PlanSections::all()[section].shapeName;
}

int slideOf(int section)
{
    return PlanSections::all()[section].slide;
}

} // namespace

using RunStep = std::function<void(Run&)>;
Q_DECLARE_METATYPE(RunStep)

class TestLessonPlan : public QObject
{
    Q_OBJECT

private slots:
    void productLineTakesOutEveryMarketingPlan_data();
    void productLineTakesOutEveryMarketingPlan();
    void runFillsEverySlideAndLeavesTheResultOpen();
    void textsAreReadWhenTheirStepRuns();
    void failingStepsAreReportedAndTheRunGoesOn_data();
    void failingStepsAreReportedAndTheRunGoesOn();
    void workingCopyNeverWritesThroughAPlantedLink();
    void stopRequestEndsTheRunWithoutTouchingTheOffice();
    void guidanceTextIsPlacedLineForLine_data();
    void guidanceTextIsPlacedLineForLine();
    void notesAndAudiencesReachTheDeck_data();
    void notesAndAudiencesReachTheDeck();
};

void TestLessonPlan::productLineTakesOutEveryMarketingPlan_data()
{
    QTest::addColumn<QString>("productName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("word and suffix") << "Acme Marketing Plan"
                                     << "Acme \r\nMarketing Plan";
    QTest::newRow("twice in a row") << "Marketing PlanMarketing Plan"
                                    << "\r\nMarketing Plan";
    QTest::newRow("inside the name") << "AMarketing PlanB Marketing Plan"
                                     << "AB \r\nMarketing Plan";
    QTest::newRow("other letter case stays") << "Acme marketing plan"
                                             << "Acme marketing plan\r\nMarketing Plan";
    QTest::newRow("empty") << ""
                           << "\r\nMarketing Plan";
    // One pass from the left: text that meets up once an occurrence is gone stays.
    QTest::newRow("nested") << "MarketingMarketing Plan Plan"
                            << "Marketing Plan\r\nMarketing Plan";
}

void TestLessonPlan::productLineTakesOutEveryMarketingPlan()
{
    QFETCH(QString, productName);
    QFETCH(QString, expected);
    QCOMPARE(LessonPlan::productLine(productName), expected);
}

void TestLessonPlan::runFillsEverySlideAndLeavesTheResultOpen()
{
    Run run;
    for (int section = 0; section < 16; ++section) {
        run.store.insert(keyOf(section), QStringLiteral("Point %1\r\n- detail %1").arg(section));
    }
    run.store.insert(keyOf(4), QString());
    run.store.remove(keyOf(9));

    run.generate();

    QCOMPARE(run.seam.shown().size(), 0);
    QCOMPARE(run.office->operations().mid(0, 4),
             (QStringList{"Automation.create()", "Automation.attach()", "Application.setVisible(true)",
                          "Application.openUntitled(" + run.workingCopy() + ")"}));
    QCOMPARE(run.presentation()->fileContent(), kTemplateBytes);
    QCOMPARE(readFile(run.program.filePath("marketing_plan.pptx")), kTemplateBytes);

    QCOMPARE(run.presentation()->fakeSlide(1)->fakeShape(1)->body().paragraphTexts(),
             QStringList{"Plan for the launch year"});
    QCOMPARE(run.presentation()->fakeSlide(1)->fakeShape(2)->body().paragraphTexts(),
             (QStringList{"Acme ", "Marketing Plan"}));
    for (int section = 0; section < 16; ++section) {
        const QStringList text = run.textOf(slideOf(section), shapeOf(section));
        if (section == 4 || section == 9) {
            QCOMPARE(text, fakeSectionTemplateText(slideOf(section)).split("\r\n"));
        } else {
            QCOMPARE(text.mid(0, 2),
                     (QStringList{QString("Point %1").arg(section), QString("\t- detail %1").arg(section)}));
        }
    }
    // 0.5 s after both lines of slide 1, after every section and at the end of each placement.
    QCOMPARE(run.pauses, QList<float>(2 + 16 + 14, 0.5F));
    QCOMPARE(run.office->operations().mid(run.office->operations().size() - 3),
             (QStringList{"Application.unselectActiveWindowSelection()", "Presentation.slide(1)",
                          "Slide.select()"}));
    QCOMPARE(run.office->selectedSlide(), 1);
    QCOMPARE(run.office->count("Application.openUntitled"), 1);
}

void TestLessonPlan::textsAreReadWhenTheirStepRuns()
{
    Run run;
    run.store.insert(keyOf(1), QStringLiteral("Before the run"));
    // Pause 1 follows the product line, pause 2 the plan title; edits made during a pause are
    // what the later steps place.
    run.duringPause.insert(1, [&run] {
        run.productName = QStringLiteral("Too late");
        run.planTitle = QStringLiteral("Edited title");
    });
    run.duringPause.insert(2,
                           [&run] { run.store.insert(keyOf(1), QStringLiteral("Edited during the run")); });

    run.generate();

    QCOMPARE(run.presentation()->fakeSlide(1)->fakeShape(2)->body().paragraphTexts(),
             (QStringList{"Acme ", "Marketing Plan"}));
    QCOMPARE(run.presentation()->fakeSlide(1)->fakeShape(1)->body().paragraphTexts(),
             QStringList{"Edited title"});
    QCOMPARE(run.textOf(3, "Rectangle 3").first(), QStringLiteral("Edited during the run"));
}

void TestLessonPlan::failingStepsAreReportedAndTheRunGoesOn_data()
{
    // What a row changes before the run, and what it checks after it beyond the reports.
    QTest::addColumn<RunStep>("setup");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("placements");
    // Only an office this run started, and opened nothing in, is ended again.
    QTest::addColumn<bool>("officeEnded");
    QTest::addColumn<RunStep>("check");
    const RunStep nothing = [](Run&) {};
    const auto usersTemplate = [](bool gone) {
        return [gone](Run& run) {
            QVERIFY(writeFile(run.temp.filePath("Team.ODP"), "the team's template"));
            const QString copy = TemplateChoice::useCopyOf(run.temp.filePath("Team.ODP"), run.environment);
            QVERIFY(!gone || QFile::remove(copy));
        };
    };
    const auto openFails = [](bool running) {
        return [running](Run& run) {
            run.automation.setRunning(running);
            run.office->failOn(QStringLiteral("Application.openUntitled"));
        };
    };
    const auto removeTemplate = [](Run& run) {
        QVERIFY(QFile::remove(run.program.filePath("marketing_plan.pptx")));
    };

    // Statements are stored for the first and the last section only, unless said otherwise.
    // -1 placements: the run stops after the last report, which says so, and pauses no more.
    QTest::newRow("office not installed") << RunStep([](Run& run) { run.automation.setInstalled(false); })
                                          << QList<int>{100, 102} << -1 << false << nothing;
    QTest::newRow("template missing, no earlier copy")
        << RunStep(removeTemplate) << QList<int>{104} << -1 << true << nothing;
    QTest::newRow("template missing, earlier copy opened") << RunStep([removeTemplate](Run& run) {
        removeTemplate(run);
        const LessonPlan::WorkingFolder folder(run.environment);
        QVERIFY(writeFile(run.workingCopy(), "an earlier run's copy"));
    }) << QList<int>{104} << 2 << false << RunStep([](Run& run) {
        QCOMPARE(run.presentation()->fileContent(), QByteArray("an earlier run's copy"));
        QCOMPARE(run.textOf(2, "Rectangle 98").first(), QStringLiteral("First"));
    });
    QTest::newRow("user's template, its extension kept")
        << RunStep(usersTemplate(false)) << QList<int>{} << 2 << false << RunStep([](Run& run) {
               QCOMPARE(run.presentation()->fileContent(), QByteArray("the team's template"));
               QVERIFY(run.presentation()->fileName().endsWith("/marketing_plan_temp.odp"));
           });
    QTest::newRow("user's template gone missing")
        << RunStep(usersTemplate(true)) << QList<int>{104} << -1 << true << RunStep([](Run& run) {
               QVERIFY(run.seam.shown().first().text.contains(run.temp.filePath("Team.ODP") +
                                                              " could not be read"));
           });
    QTest::newRow("opening fails in an office the run started")
        << RunStep(openFails(false)) << QList<int>{108} << -1 << true << nothing;
    QTest::newRow("opening fails in the user's office")
        << RunStep(openFails(true)) << QList<int>{108} << -1 << false << nothing;
    QTest::newRow("shape on slide 4 renamed") << RunStep([](Run& run) {
        for (int section = 0; section < 16; ++section) {
            run.store.insert(keyOf(section), QStringLiteral("Statement"));
        }
        run.automation.application()->deck()[3][1].name = QStringLiteral("Rectangle 19");
    }) << QList<int>{136} << 15 << false << RunStep([](Run& run) {
        QCOMPARE(run.textOf(4, "Rectangle 19"), fakeSectionTemplateText(4).split("\r\n"));
        QCOMPARE(run.textOf(5, "Rectangle 3").first(), QStringLiteral("Statement"));
    });
    QTest::newRow("store fails at an emptiness test") << RunStep([](Run& run) {
        run.beforeRead = [failed = false](const QString& key) mutable {
            if (key == keyOf(0) && !failed) {
                failed = true;
                throw StoreError("database is locked");
            }
        };
    }) << QList<int>{120} << 2 << false << RunStep([](Run& run) {
        QCOMPARE(run.textOf(2, "Rectangle 98").first(), QStringLiteral("First"));
    });
    // The run goes on in a fresh folder of its own and leaves the plant alone.
    QTest::newRow("private folder is a planted file")
        << RunStep([](Run& run) { QVERIFY(writeFile(run.privateFolder(), "planted")); }) << QList<int>{} << 2
        << false << RunStep([](Run& run) {
               QCOMPARE(run.presentation()->fileContent(), kTemplateBytes);
               QCOMPARE(readFile(run.privateFolder()), QByteArray("planted"));
           });
    // The cut's own report is the only one: the shape keeps its template text.
    QTest::newRow("store fails at the cut") << RunStep([](Run& run) {
        run.beforeRead = [reads = 0](const QString& key) mutable {
            if (key == keyOf(0) && ++reads == 2) {
                throw StoreError("disk I/O error");
            }
        };
    }) << QList<int>{122} << 1 << false << RunStep([](Run& run) {
        QCOMPARE(run.textOf(2, "Rectangle 98"), fakeSectionTemplateText(2).split("\r\n"));
        QCOMPARE(run.textOf(17, "Rectangle 3").first(), QStringLiteral("Last"));
    });
    // updateText reports its own failure (-1: not the generator's) and the run goes on.
    QTest::newRow("call inside the placement fails")
        << RunStep([](Run& run) { run.office->failOn(QStringLiteral("TextRange.setFontSize")); })
        << QList<int>{-1} << 2 << false << RunStep([](Run& run) {
               QCOMPARE(test::reportedLines(run.seam, kLocationUpdateText), QList<int>{124});
               QCOMPARE(run.textOf(17, "Rectangle 3").first(), QStringLiteral("Last"));
           });
    QTest::newRow("empty plan title, no report")
        << RunStep([](Run& run) { run.planTitle.clear(); }) << QList<int>{} << 2 << false
        << RunStep([](Run& run) {
               QCOMPARE(run.presentation()->fakeSlide(1)->fakeShape(1)->body().text(), QString());
           });
}

void TestLessonPlan::failingStepsAreReportedAndTheRunGoesOn()
{
    QFETCH(RunStep, setup);
    QFETCH(QList<int>, lines);
    QFETCH(int, placements);
    QFETCH(bool, officeEnded);
    QFETCH(RunStep, check);
    Run run;
    run.store.insert(keyOf(0), QStringLiteral("First"));
    run.store.insert(keyOf(15), QStringLiteral("Last"));
    setup(run);
    if (QTest::currentTestFailed()) {
        return;
    }

    run.generate();

    QCOMPARE(run.reportedLines(), lines);
    QCOMPARE(run.automation.application()->hasQuit(), officeEnded);
    if (placements < 0) {
        QVERIFY2(run.seam.shown().last().text.contains("\nThe run stopped here"),
                 qPrintable(run.seam.shown().last().text));
        QCOMPARE(run.pauses.size(), 0);
    } else {
        // Every section still gets its pause, whatever failed.
        QCOMPARE(run.pauses.size(), 2 + 16 + placements);
    }
    check(run);
}

void TestLessonPlan::workingCopyNeverWritesThroughAPlantedLink()
{
    Run run;
    const QString victim = run.temp.filePath("victim");
    QVERIFY(writeFile(victim, "precious"));
    const LessonPlan::WorkingFolder folder(run.environment);
    QVERIFY(QFile::link(victim, run.workingCopy()));

    run.generate();

    QCOMPARE(run.seam.shown().size(), 0);
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(!QFileInfo(run.workingCopy()).isSymLink());
    QCOMPARE(run.presentation()->fileContent(), kTemplateBytes);
}

void TestLessonPlan::stopRequestEndsTheRunWithoutTouchingTheOffice()
{
    Run run;
    for (int section = 0; section < 16; ++section) {
        run.store.insert(keyOf(section), QStringLiteral("Statement"));
    }
    bool closing = false;
    run.stopRequested = [&closing] { return closing; };
    run.duringPause.insert(3, [&] {
        closing = true;
        run.office->clearCalls();
    });

    run.generate();

    QCOMPARE(run.seam.shown().size(), 0);
    QCOMPARE(run.office->operations(), QStringList{});
    QCOMPARE(run.pauses.size(), 3);
}

void TestLessonPlan::guidanceTextIsPlacedLineForLine_data()
{
    QTest::addColumn<int>("section");
    for (int section = 0; section < 16; ++section) {
        QTest::newRow(qPrintable(PlanSections::all()[section].caption)) << section;
    }
}

// A statement the user never changed is the guidance text: each of its CR LF lines must come out
// as one paragraph with the same text, nothing merged, split or lost.
void TestLessonPlan::guidanceTextIsPlacedLineForLine()
{
    QFETCH(int, section);
    Run run;
    const QString guidance = PlanSections::all()[section].guidanceText;
    run.store.insert(keyOf(section), guidance);

    run.generate();

    QStringList expected;
    for (const QString& line : guidance.split(QStringLiteral("\r\n"))) {
        expected << (line.startsWith(QLatin1Char('-')) ? QStringLiteral("\t") + line : line);
    }
    expected << QString(); // the line end after the last line
    QCOMPARE(run.textOf(section + 2, shapeOf(section)), expected);
    QCOMPARE(run.seam.shown().size(), 0);
}

void TestLessonPlan::notesAndAudiencesReachTheDeck_data()
{
    QTest::addColumn<std::optional<Audience>>("onlyAudience");
    QTest::addColumn<QList<int>>("slides"); // the deck's slides by their template numbers
    QTest::newRow("full deck") << std::optional<Audience>() << QList<int>();
    QTest::newRow("one audience") << std::optional<Audience>(
                                         Audience{"Sales", {keyOf(10), keyOf(11), keyOf(15)}})
                                  << QList<int>{1, 12, 13, 17};
    QTest::newRow("one audience, sections out of order")
        << std::optional<Audience>(Audience{"Review", {keyOf(15), keyOf(0), keyOf(10)}})
        << QList<int>{1, 17, 2, 12};
}

// Notes land on the notes pages of exactly the sections that have them, text for text; a full
// deck carries one named show per audience, a deck for one audience only its slides, in order.
void TestLessonPlan::notesAndAudiencesReachTheDeck()
{
    QFETCH(std::optional<Audience>, onlyAudience);
    QFETCH(QList<int>, slides);
    Run run;
    const QString pricingNotes = QStringLiteral("Start with the list price.\r\n\r\n- not a point");
    run.store.insert(PlanSections::all()[10].notesKey, pricingNotes);
    run.store.insert(PlanSections::all()[15].notesKey, QStringLiteral("Dates are firm."));
    run.store.insert(PlanSections::all()[3].notesKey, QString());
    run.audiences = {{"Board", {keyOf(0), keyOf(10)}}, {"Sales", {keyOf(10), keyOf(11), keyOf(15)}}};
    run.onlyAudience = onlyAudience;

    run.generate();

    QCOMPARE(run.seam.shown().size(), 0);
    const auto presentation = run.presentation();
    const auto notesOf = [&](int slide) {
        return presentation->fakeSlide(slide)->hasNotesPage()
                   ? presentation->fakeSlide(slide)->fakeNotesBody()->textFrame()->textRange()->text()
                   : QStringLiteral("(none)");
    };
    if (!onlyAudience) {
        QCOMPARE(presentation->slideCount(), 17);
        for (int slide = 1; slide <= 17; ++slide) {
            QCOMPARE(notesOf(slide), slide == 12   ? pricingNotes
                                     : slide == 17 ? QStringLiteral("Dates are firm.")
                                                   : QStringLiteral("(none)"));
        }
        QCOMPARE(presentation->namedSlideShows(),
                 (std::vector<om::NamedSlideShow>{{"Board", {1, 2, 12}}, {"Sales", {1, 12, 13, 17}}}));
        return;
    }
    QCOMPARE(presentation->slideCount(), int(slides.size()));
    for (int position = 1; position <= slides.size(); ++position) {
        const int original = slides[position - 1];
        QVERIFY(presentation->fakeSlide(position)->fakeShape(QStringLiteral("Title %1").arg(original)) ||
                original == 1);
        QCOMPARE(notesOf(position) == pricingNotes, original == 12);
    }
    QVERIFY(presentation->namedSlideShows().empty());
}

QTEST_GUILESS_MAIN(TestLessonPlan)
#include "test_lesson_plan.moc"
