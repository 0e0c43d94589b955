#pragma once

#include <QString>
#include <optional>

namespace deckwright {

// The file formats a finished deck can be saved in. The format decides whether a deck needs an
// office at all: a .pptx is written directly, the others only an office can make.
enum class DeckFormat { Pptx, Odp, Pdf };

// The format a file name asks for by its extension (case does not matter).
std::optional<DeckFormat> formatOf(const QString& fileName);

} // namespace deckwright
