/*
 * Converts between twips and pixels, rounding twips to the nearest pixel, and builds pixel
 * rectangles from their twip edges.
 */
#include "shell/Twips.h"

#include <cmath>

namespace deckwright {

int twipsToPixels(int twips)
{
    // For example, 22 twips give 1 pixel and 23 give 2.
    return static_cast<int>(std::lround(twips / double(kTwipsPerPixel)));
}

int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

QRect twipsRect(int left, int top, int width, int height)
{
    const int x = twipsToPixels(left);
    const int y = twipsToPixels(top);
    return QRect(x, y, twipsToPixels(left + width) - x, twipsToPixels(top + height) - y);
}

} // namespace deckwright
