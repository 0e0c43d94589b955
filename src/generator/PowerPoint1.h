#pragma once

namespace deckwright::om {
class Automation;
}

namespace deckwright::PowerPoint1 {

// Whether a presentation program already runs for this user: one that answers to its own name,
// or any process of it that does not answer us. Only attaches and looks, never starts anything;
// every failure means "not running".
bool IsPowerPointRunning(om::Automation& automation);

// Warns when the presentation program is already open and asks whether to go on. Returns true
// when the caller must stop (the user answered No). Failures reach the caller.
bool WarnPowerPointOpen(om::Automation& automation);

} // namespace deckwright::PowerPoint1
