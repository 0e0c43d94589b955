#pragma once

#include <QString>

class QWidget;

namespace deckwright {
class SkinEngine;
}

namespace deckwright::Main {

// The skin file, relative to the program folder.
inline const QString kSkinFile = QStringLiteral("/x/o.cjs");

// The class of the main window's panels, whose background follows the skin like that of
// frames, labels, check boxes and option buttons. Named, not linked: the panel class belongs
// to the editor, which builds on this library.
inline constexpr char kPictureBoxClass[] = "deckwright::PictureBox";

// Dresses mainWindow with the skin in programFolder + kSkinFile when that ordinary file
// exists: the window and its option buttons, check boxes, frames, labels and picture boxes
// take the button-face colour of the application palette (other controls keep the colours
// they show), then the engine loads the skin and applies it to the window. Without the file nothing changes
// and the engine is not touched. When the engine cannot load the file the window keeps the colours it was
// designed with.
void ApplySkin(QWidget& mainWindow, const QString& programFolder, SkinEngine& engine);

} // namespace deckwright::Main
