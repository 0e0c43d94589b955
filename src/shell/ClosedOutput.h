#pragma once

namespace deckwright {

// A reader that goes away before the program is done (`deckwright --export d.pptx | head -1`)
// must not end the program half-way, with a deck half-written and its run folder left behind:
// writes to a closed pipe then fail quietly, and the work goes on. The handler does nothing but
// replace the default, which ends the process; unlike an ignored signal it is not passed on to
// programs started from here, such as the office.
void keepGoingWhenOutputCloses();

} // namespace deckwright
