/*
 * Builds the program icon from built-in PNG resources at seven square sizes, 16 to 256 pixels.
 */
#include "shell/ui/ProgramIcon.h"

namespace deckwright {

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/deckwright/icons/deckwright-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace deckwright
