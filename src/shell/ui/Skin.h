#pragma once

#include <QString>

class QWidget;

namespace deckwright {
class SkinEngine;
}

namespace deckwright::Main {

// The skin file, relative to the program folder.
inline const QString kSkinFile = QStringLiteral("/x/o.cjs");

// Marks a plain panel that should be treated as a picture box: its background follows the
// skin like the frames, labels, check boxes and option buttons do.
inline constexpr char kKindProperty[] = "deckwrightKind";
inline const QString kPictureBoxKind = QStringLiteral("PictureBox");

// Dresses mainWindow with the skin in programFolder + kSkinFile when that ordinary file
// exists: the window and its option buttons, check boxes, frames, labels and picture boxes
// take the button-face colour of the application palette, then the engine loads the skin and
// applies it to the window. Without the file nothing changes and the engine is not touched.
// When the engine cannot load the file the window keeps the colours it was designed with.
void ApplySkin(QWidget& mainWindow, const QString& programFolder, SkinEngine& engine);

} // namespace deckwright::Main
