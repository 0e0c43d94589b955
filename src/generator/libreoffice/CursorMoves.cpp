#include "generator/libreoffice/CursorMoves.h"

#include <cstdlib>

namespace deckwright::libreoffice {
namespace {

using Moves = std::vector<CursorMove>;

void appendSteps(Moves& moves, int distance, bool expand)
{
    const auto kind = distance < 0 ? CursorMove::Kind::Left : CursorMove::Kind::Right;
    for (int rest = std::abs(distance); rest > 0; rest -= kMaxCursorStep) {
        moves.push_back({kind, std::min(rest, kMaxCursorStep), expand});
    }
}

// Moves that bring a collapsed cursor to `offset`, from the start, the end or, when known is
// true, from where the cursor stands collapsed.
std::vector<Moves> waysToReach(int offset, int textLength, bool known, int knownAt)
{
    std::vector<Moves> ways;
    Moves fromStart{{CursorMove::Kind::ToStart, 0, false}};
    appendSteps(fromStart, offset, false);
    ways.push_back(fromStart);
    Moves fromEnd{{CursorMove::Kind::ToEnd, 0, false}};
    appendSteps(fromEnd, offset - textLength, false);
    ways.push_back(fromEnd);
    if (known) {
        Moves fromKnown;
        appendSteps(fromKnown, offset - knownAt, false);
        ways.push_back(fromKnown);
    }
    return ways;
}

// Moves that stretch a selection from `anchor` to `point`.
Moves stretch(int anchor, int point, int textLength)
{
    if (point == anchor) {
        return {};
    }
    if (point == 0) {
        return {{CursorMove::Kind::ToStart, 0, true}};
    }
    if (point == textLength) {
        return {{CursorMove::Kind::ToEnd, 0, true}};
    }
    Moves moves;
    appendSteps(moves, point - anchor, true);
    return moves;
}

} // namespace

std::vector<CursorMove> planCursorMoves(OfficeSpan target, int textLength, const CursorState& from)
{
    if (from.selection == target) {
        return {};
    }
    const bool known = from.isCollapsed();
    const int knownAt = known ? from.selection->begin : 0;

    // Either end of the target may be reached first; the other is then reached by stretching.
    // Ties go to the first way found, which starts from an end of the text rather than from a
    // remembered position.
    std::optional<Moves> best;
    for (const auto& [anchor, point] :
         {std::pair{target.begin, target.end}, std::pair{target.end, target.begin}}) {
        for (Moves moves : waysToReach(anchor, textLength, known, knownAt)) {
            const Moves rest = stretch(anchor, point, textLength);
            moves.insert(moves.end(), rest.begin(), rest.end());
            if (!best || moves.size() < best->size()) {
                best = std::move(moves);
            }
        }
    }
    return *best;
}

} // namespace deckwright::libreoffice
