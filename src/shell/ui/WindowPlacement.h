#pragma once

class QWidget;

namespace deckwright::Main {

// Moves window to the middle of the primary screen, counting its outer frame. A window that
// has not been shown yet is sized as showing it would size it first.
//
// Under X11 the window manager adds the frame only once the window is mapped, so before the
// first show the outer size is the bare window size and the frame's title bar is missing
// from the sum. CenterOnScreenOnceFramed corrects that.
void CenterOnScreen(QWidget& window);

// Centres window now and once more as soon as the window system reports its frame (under
// X11 that is just after the first show, before the user can touch the window). Without a
// window manager no frame ever comes and the first placement stays.
void CenterOnScreenOnceFramed(QWidget& window);

// For a window whose content scrolls: centres it as CenterOnScreen does when it fits the primary
// screen's available area, else makes it smaller (never larger than its sizeHint) and places it
// inside that area, title bar on screen. See FitOnScreen in shell/Main.h.
void FitOnScreen(QWidget& window);
// FitOnScreen now and once more when the window system reports the window's frame.
void FitOnScreenOnceFramed(QWidget& window);

// Brings a shown window back from the task bar, in front of the others, with the keyboard
// focus. A window still hidden (start-up not finished) is left to show itself.
void BringToFront(QWidget& window);

} // namespace deckwright::Main
