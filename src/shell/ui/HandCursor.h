#pragma once

#include <QCursor>
#include <QString>
#include <optional>

namespace deckwright {

// The hand cursor file, relative to the program folder.
inline const QString kHandCursorFile = QStringLiteral("/HAND-M.CUR");

// Reads a Windows cursor file: its first image and the hot spot from its header. Nothing when
// the file is missing, is not a cursor file or its image cannot be read. A hot spot outside
// the image is moved to the image's nearest edge.
std::optional<QCursor> LoadCursorFile(const QString& path);

} // namespace deckwright
