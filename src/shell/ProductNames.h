#pragma once

#include <QString>

namespace deckwright {

// The maker's name and the product's title: what the window, the messages and the command line
// call the program, and the names under which every entry of the program is stored.
inline const QString kApplicationName = QStringLiteral("Orvessa");
inline const QString kProductTitle = QStringLiteral("Deckwright");

} // namespace deckwright
