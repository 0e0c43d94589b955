/*
 * Tests for Pause. They check that it blocks for at least the requested time and that it handles
 * events already queued before it waits. Events posted while it waits stay queued, and zero,
 * negative and NaN durations return at once. A pause hook, when set, stands in for the real wait,
 * and cleanup removes it after every test.
 */
#include "generator/Pause.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace deckwright::LessonPlan;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class TestPause : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void waitsAtLeastTheGivenSeconds();
    void pendingEventsRunBeforeTheWait();
    void noEventsRunDuringTheWait();
    void pausesThatCannotLastReturnAtOnce_data();
    void pausesThatCannotLastReturnAtOnce();
};

void TestPause::cleanup()
{
    // QtTest calls cleanup after each test function, so a hook set in one test cannot make later
    // tests skip their real waits.
    setPauseHook(nullptr);
}

void TestPause::waitsAtLeastTheGivenSeconds()
{
    const Clock::time_point start = Clock::now();
    Pause(0.05f);
    // 0.05f seconds is 50ms; only a lower bound is checked, since scheduling can only make the
    // wait longer.
    QVERIFY(Clock::now() - start >= 50ms);
}

void TestPause::pendingEventsRunBeforeTheWait()
{
    bool eventRan = false;
    QList<float> hookCalls;
    bool eventRanBeforeHook = false;
    // A queued invocation runs only when the event loop processes events, so eventRan shows
    // whether Pause drained the queue.
    QMetaObject::invokeMethod(
        this, [&] { eventRan = true; }, Qt::QueuedConnection);
    setPauseHook([&](float seconds) {
        hookCalls << seconds;
        eventRanBeforeHook = eventRan;
    });

    // With the hook in place a long pause must not wait at all.
    const Clock::time_point start = Clock::now();
    Pause(30.0f);
    // Returning well under 30s shows the hook replaced the wait instead of adding to it.
    QVERIFY(Clock::now() - start < 30s);
    QVERIFY(eventRanBeforeHook);
    // The hook gets the requested seconds unchanged, exactly once.
    QCOMPARE(hookCalls, QList<float>({30.0f}));
}

void TestPause::noEventsRunDuringTheWait()
{
    // Atomic because the poster thread polls it while the main thread sets it from the queued
    // event.
    std::atomic<bool> firstRan = false;
    bool secondRan = false;
    QMetaObject::invokeMethod(
        this, [&] { firstRan = true; }, Qt::QueuedConnection);
    // Posts a second event once the pause has processed the first, i.e. while it waits.
    std::thread poster([&] {
        // The two-second limit keeps the thread from spinning forever if the first event never
        // runs.
        const Clock::time_point giveUp = Clock::now() + 2s;
        while (!firstRan && Clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        // The extra 20ms places the second post inside the 0.3s wait, after the pre-wait drain has
        // finished.
        std::this_thread::sleep_for(20ms);
        QMetaObject::invokeMethod(
            this, [&] { secondRan = true; }, Qt::QueuedConnection);
    });
    Pause(0.3f);
    poster.join();
    QVERIFY(firstRan);
    QVERIFY(!secondRan);
    // The second event was only left queued, not dropped: an explicit processEvents runs it.
    QCoreApplication::processEvents();
    QVERIFY(secondRan);
}

void TestPause::pausesThatCannotLastReturnAtOnce_data()
{
    QTest::addColumn<float>("seconds");
    QTest::newRow("zero") << 0.0f;
    QTest::newRow("negative") << -1.0f;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
}

void TestPause::pausesThatCannotLastReturnAtOnce()
{
    QFETCH(float, seconds);
    const Clock::time_point start = Clock::now();
    Pause(seconds);
    // Five seconds is a generous ceiling; any real wait on a nonsensical duration would be an
    // error, not a pass.
    QVERIFY(Clock::now() - start < 5s);
}

QTEST_GUILESS_MAIN(TestPause)
#include "test_pause.moc"
