#pragma once

namespace deckwright::om {
class Automation;
}

namespace deckwright::IsInstalled {

// Tells the user, once at start-up, when the presentation program cannot be found. It is advice
// only: the program goes on either way, and nothing here ever throws.
void CheckPowerPointInstalled(om::Automation& automation);

} // namespace deckwright::IsInstalled
