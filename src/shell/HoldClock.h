#pragma once

#include <chrono>

namespace deckwright {

// The clock of a timed wait: tells the time and naps between looks at it. Tests put a clock
// in its place that only pretends to pass time (tests/support/FakeHoldClock.h).
class HoldClock
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~HoldClock() = default;
    virtual Clock::time_point now() = 0;
    virtual void nap(Clock::duration length) = 0;
};

// The real clock: steady, so a wait never jumps at midnight or when the system time is set.
class SteadyHoldClock : public HoldClock
{
public:
    Clock::time_point now() override;
    void nap(Clock::duration length) override;
};

} // namespace deckwright
