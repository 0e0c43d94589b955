#include "generator/Pause.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>
#include <utility>

namespace deckwright::LessonPlan {
namespace {

PauseHook& pauseHook()
{
    static PauseHook hook;
    return hook;
}

} // namespace

void Pause(float seconds)
{
    // The steady clock never jumps, so a pause ends on time across midnight or a clock change.
    // The end is fixed before the events run, so their time counts towards the pause.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    QCoreApplication::processEvents();
    if (const PauseHook& hook = pauseHook()) {
        hook(seconds);
        return;
    }
    // Anything but a positive number of seconds (NaN included) means no wait at all.
    if (!(seconds > 0.0f)) {
        return;
    }
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // A sleep may wake early on a signal; only the clock says when the pause is over.
    while (Clock::now() < end) {
        std::this_thread::sleep_until(end);
    }
}

void setPauseHook(PauseHook hook)
{
    pauseHook() = std::move(hook);
}

} // namespace deckwright::LessonPlan
