#pragma once

#include <functional>

namespace deckwright::LessonPlan {

// Lets the window process the events that are waiting, once, and then waits the given number
// of seconds without processing any more. Generation uses it to pace its steps so that the
// user sees each one happen.
void Pause(float seconds);

// Replaces the wait (not the event pass) by a call of the hook, so that tests and benchmarks
// run without the pacing. nullptr restores real waiting. A global rather than a parameter:
// the pauses sit deep inside generation and text placement, whose signatures every caller shares.
using PauseHook = std::function<void(float seconds)>;
void setPauseHook(PauseHook hook);

} // namespace deckwright::LessonPlan
