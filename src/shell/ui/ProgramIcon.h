#pragma once

#include <QIcon>

namespace deckwright {

// The program's icon, drawn at each size a desktop asks for and built into the program.
QIcon ProgramIcon();

} // namespace deckwright
