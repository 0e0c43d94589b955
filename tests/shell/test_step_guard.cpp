/*
 * Tests how StepGuard and ReportApplicationError turn a failing step into a warning message. Each
 * test first creates a ScriptedMessageSeam, whose shown() list collects the reported messages,
 * then runs steps or conditions through a guard built with a location constant. Expected texts
 * come from applicationErrorText, whose exact format reportText pins down, so the other tests only
 * compare against it. A guard catches the failure of one step, reports it with that step's line
 * number, and lets the following steps run.
 */
#include "generator/ObjectModel.h"
#include "shell/ErrorReport.h"
#include "shell/StepGuard.h"
#include "support/ScriptedMessageSeam.h"

#include <QTest>
#include <functional>
#include <stdexcept>

using namespace deckwright;

// Lets a std::function<void()> be stored in a QTest data column, as the failure rows of
// descriptionComesFromTheFailure_data need.
Q_DECLARE_METATYPE(std::function<void()>)

class TestStepGuard : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportIsAWarningWithOk();
    void descriptionComesFromTheFailure_data();
    void descriptionComesFromTheFailure();
    void failedStepIsAbandonedAndTheNextRuns();
    void everyFailingStepIsReportedInOrder();
    void failedConditionGoesIntoItsBranch();
    void conditionThatEvaluatesIsNotReported();
};

void TestStepGuard::reportText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    // The text is the description, CR LF, "in " with the location and line, then CR CR and a fixed
    // closing sentence.
    QTest::newRow("first step of the button handler")
        << "Automation error" << kLocationPushButton1Click << 100
        << "Automation error\r\nin Quillmarch11/7/2013.Form1.PushButton1_Click at line 100\r\r"
           "Please email screenshot of this message to support@orvessa.example";
    QTest::newRow("text placer")
        << "Bad index" << kLocationUpdateText << 116
        << "Bad index\r\nin Quillmarch11/7/2013.LessonPlan.updateText at line 116\r\r"
           "Please email screenshot of this message to support@orvessa.example";
    // An empty description is kept rather than replaced, so the text starts directly with CR LF.
    QTest::newRow("empty description leaves the first line empty")
        << "" << kLocationGenerateMarketPlan << 214
        << "\r\nin Quillmarch11/7/2013.LessonPlan.GenerateMarketPlan at line 214\r\r"
           "Please email screenshot of this message to support@orvessa.example";
}

void TestStepGuard::reportText()
{
    QFETCH(QString, description);
    QFETCH(QString, location);
    QFETCH(int, line);
    QFETCH(QString, expected);
    QCOMPARE(applicationErrorText(description, location, line), expected);
}

void TestStepGuard::reportIsAWarningWithOk()
{
    // The seam is created before the report so that the message lands in its shown() list.
    ScriptedMessageSeam seam;
    ReportApplicationError(kLocationUpdateText, 104, QStringLiteral("Gone"));
    QCOMPARE(seam.shown().size(), 1);
    const Message& shown = seam.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Application Error"));
    QCOMPARE(shown.icon, MessageIcon::Warning);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    QCOMPARE(shown.text, applicationErrorText(QStringLiteral("Gone"), kLocationUpdateText, 104));
}

void TestStepGuard::descriptionComesFromTheFailure_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("description");

    QTest::newRow("office error with non-ASCII text") << std::function<void()>([] {
        throw om::AutomationError(QStringLiteral("Fichier « plan » introuvable – 404"));
    }) << QStringLiteral("Fichier « plan » introuvable – 404");
    QTest::newRow("store error") << std::function<void()>([] {
        throw std::runtime_error("database is locked");
    }) << QStringLiteral("database is locked");
    // A thrown value that is no exception carries no message, so the report uses a fixed sentence
    // instead.
    QTest::newRow("failure without a message")
        << std::function<void()>([] { throw 42; }) << QStringLiteral("An unexpected error occurred.");
}

void TestStepGuard::descriptionComesFromTheFailure()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, description);

    ScriptedMessageSeam seam;
    StepGuard guard(kLocationGenerateMarketPlan);
    guard.step(108, fail);
    QCOMPARE(seam.shown().size(), 1);
    QCOMPARE(seam.shown().first().text, applicationErrorText(description, kLocationGenerateMarketPlan, 108));
}

void TestStepGuard::failedStepIsAbandonedAndTheNextRuns()
{
    ScriptedMessageSeam seam;
    StepGuard guard(kLocationUpdateText);
    QStringList ran;
    guard.step(100, [&] {
        ran << "100 before";
        throw std::runtime_error("broken");
        ran << "100 after";
    });
    guard.step(102, [&] { ran << "102"; });
    // Only the part before the throw ran, and step 102 still ran after step 100 failed.
    QCOMPARE(ran, QStringList({"100 before", "102"}));
    QCOMPARE(seam.shown().size(), 1);
    // The report names the failing step's line, 100, not the line of the step that ran last.
    QVERIFY(seam.shown().first().text.contains(QStringLiteral("updateText at line 100\r\r")));
}

void TestStepGuard::everyFailingStepIsReportedInOrder()
{
    ScriptedMessageSeam seam;
    StepGuard guard(kLocationPushButton1Click);
    bool lastRan = false;
    // Two failures in a row each give their own report, in order, and neither stops the step at
    // 110.
    guard.step(100, [] { throw std::runtime_error("first"); });
    guard.step(102, [] { throw std::runtime_error("second"); });
    guard.step(110, [&] { lastRan = true; });
    QVERIFY(lastRan);
    QCOMPARE(seam.shown().size(), 2);
    QCOMPARE(seam.shown()[0].text,
             applicationErrorText(QStringLiteral("first"), kLocationPushButton1Click, 100));
    QCOMPARE(seam.shown()[1].text,
             applicationErrorText(QStringLiteral("second"), kLocationPushButton1Click, 102));
}

void TestStepGuard::failedConditionGoesIntoItsBranch()
{
    ScriptedMessageSeam seam;
    StepGuard guard(kLocationGenerateMarketPlan);
    // A condition that throws counts as true, so the branch it guards is entered, and the failure
    // is reported with the condition's line.
    const bool taken =
        guard.test(120, []() -> bool { throw om::AutomationError(QStringLiteral("no store")); });
    QVERIFY(taken);
    QCOMPARE(seam.shown().size(), 1);
    QCOMPARE(seam.shown().first().text,
             applicationErrorText(QStringLiteral("no store"), kLocationGenerateMarketPlan, 120));
}

void TestStepGuard::conditionThatEvaluatesIsNotReported()
{
    ScriptedMessageSeam seam;
    StepGuard guard(kLocationGenerateMarketPlan);
    // Conditions that return normally pass their value through unchanged and leave no message.
    QCOMPARE(guard.test(120, [] { return false; }), false);
    QCOMPARE(guard.test(126, [] { return true; }), true);
    QVERIFY(seam.shown().isEmpty());
}

// No application object is created for these tests.
QTEST_APPLESS_MAIN(TestStepGuard)
#include "test_step_guard.moc"
