#pragma once

#include "generator/libreoffice/TextPositionMap.h"

#include <optional>
#include <vector>

namespace deckwright::libreoffice {

// One call on the office's text cursor: to the start or end of the text, or some units left
// or right; `expand` keeps the other end of the selection where it is.
struct CursorMove
{
    enum class Kind { ToStart, ToEnd, Left, Right };

    Kind kind = Kind::ToStart;
    int count = 0; // Left and Right only, at most kMaxCursorStep
    bool expand = false;

    bool operator==(const CursorMove&) const = default;
};

// The most units a single cursor move may cover (the office takes a 16-bit count).
inline constexpr int kMaxCursorStep = 32767;

// Where the cursor is known to be: nothing known, a selection, or collapsed at one offset.
struct CursorState
{
    std::optional<OfficeSpan> selection;

    bool isCollapsed() const { return selection && selection->isEmpty(); }
};

// The fewest cursor moves that select `target` in a text of `textLength` units. Every call over
// the connection costs a round trip, so the cursor goes from whichever of the text's ends or
// its own known collapsed position is nearest; a known selection equal to the target needs
// no move at all.
std::vector<CursorMove> planCursorMoves(OfficeSpan target, int textLength, const CursorState& from);

} // namespace deckwright::libreoffice
