#pragma once

#include "shell/UrlLauncher.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <cstdint>

// Small utilities that start-up and the splash share. None of them keeps state between calls.
namespace deckwright::Main {

inline const QString kMakerWebPage = QStringLiteral("https://www.orvessa.example/deckwright");

// Where a window whose outer size (frame and title bar included) is outerSize goes so that it
// sits in the middle of screen. The halves may be fractions; they are rounded to the nearest
// pixel, as the window system would. A window larger than the screen gets a negative offset
// and overlaps both edges equally.
QPoint CentredPosition(const QRect& screen, const QSizeF& outerSize);

// Where a window goes, and the size of its inside, so that it can be used on a screen.
struct WindowFit
{
    QPoint position;
    QSize insideSize;
    bool shrunk = false;
};

// A window of the designed inside size and the given frame, on a screen whose available area
// (the screen without task bars and panels) is available. When the whole window fits that area
// it keeps its size and is centred on the screen, moved only as far as it takes to keep it off
// the task bars. Otherwise its inside shrinks to what fits, with room for the scroll bars
// (scrollBarExtent each) its content then needs, and the window is centred in the available
// area, so its title bar can always be reached.
WindowFit FitOnScreen(const QRect& screen, const QRect& available, const QSize& designedInside,
                      const QMargins& frame, int scrollBarExtent);

// True when the last-change time of path can be read: the path names an existing file or
// folder. Every failure, an empty or malformed path included, gives false.
bool PathExists(const QString& path);

// The number from 1 to 100 that decides whether this start visits the maker's web page.
int DrawWebVisitNumber(std::uint32_t seed);

// On about one start in a hundred (when the draw is 7) opens the maker's web page. The first
// form seeds the draw from the time of day, the second takes the seed from the caller.
void OccasionalWebVisit(UrlLauncher& launcher);
void OccasionalWebVisit(UrlLauncher& launcher, std::uint32_t seed);

// True unless this is a Release build; the splash holds only briefly in development builds.
bool IsDevelopmentRun();

} // namespace deckwright::Main
