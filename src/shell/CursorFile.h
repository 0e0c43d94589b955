#pragma once

#include <QByteArray>
#include <QPoint>
#include <optional>

namespace deckwright {

// The hot spot of the first image of a Windows cursor file (.cur), read from the file's
// directory entry; fileStart needs the first 22 bytes. Nothing when the bytes do not begin a
// cursor file: an icon file, for one, keeps other numbers in those places.
std::optional<QPoint> CursorHotSpot(const QByteArray& fileStart);

} // namespace deckwright
