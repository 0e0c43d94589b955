#pragma once

#include <QRect>

namespace deckwright {

// Window and control positions are designed in twips, 1/1440 inch. Fifteen twips make one
// device-independent pixel (one pixel at 96 dots per inch); Qt scales those on dense screens.
constexpr int kTwipsPerPixel = 15;

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

// Edges are rounded rather than sizes, so that neighbours that meet in twips meet in pixels.
QRect twipsRect(int left, int top, int width, int height);

} // namespace deckwright
