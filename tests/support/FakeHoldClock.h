#pragma once

#include "shell/HoldClock.h"

namespace deckwright {

// A clock for tests: time moves only when the wait naps, by exactly the nap's length.
class FakeHoldClock : public HoldClock
{
public:
    Clock::time_point now() override { return m_now; }
    void nap(Clock::duration length) override { m_now += length; }
    Clock::duration elapsedSinceStart() const { return m_now - Clock::time_point(); }

private:
    Clock::time_point m_now{};
};

} // namespace deckwright
