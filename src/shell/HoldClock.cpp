/*
 * Real timed-wait clock: steady_clock time, and naps that sleep the calling thread.
 */
#include "shell/HoldClock.h"

#include <thread>

namespace deckwright {

HoldClock::Clock::time_point SteadyHoldClock::now()
{
    return Clock::now();
}

void SteadyHoldClock::nap(Clock::duration length)
{
    std::this_thread::sleep_for(length);
}

} // namespace deckwright
