/*
 * Placement arithmetic for start-up windows, an existence test, and a seeded draw that now and
 * then opens the maker's web page; no function keeps state.
 */
#include "shell/MainUtilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <random>

namespace deckwright::Main {

QPoint CentredPosition(const QRect& screen, const QSizeF& outerSize)
{
    const double left = (screen.width() - outerSize.width()) / 2.0;
    const double top = (screen.height() - outerSize.height()) / 2.0;
    // lround rounds halves away from zero: width 1920 and outer width 801 give 559.5, so 560.
    return screen.topLeft() + QPoint(int(std::lround(left)), int(std::lround(top)));
}

WindowFit FitOnScreen(const QRect& screen, const QRect& available, const QSize& designedInside,
                      const QMargins& frame, int scrollBarExtent)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize outer(designedInside.width() + frameWidth, designedInside.height() + frameHeight);
    if (outer.width() <= available.width() && outer.height() <= available.height()) {
        const QPoint centred = CentredPosition(screen, QSizeF(outer));
        // The range is never empty because the window fits: an area spanning 0..1919 and an outer
        // width of 800 allow 0 to 1120.
        const int left = std::clamp(centred.x(), available.left(), available.right() + 1 - outer.width());
        const int top = std::clamp(centred.y(), available.top(), available.bottom() + 1 - outer.height());
        return {QPoint(left, top), designedInside, false};
    }

    // A scroll bar for one direction takes room from the other, which may then need one too.
    const int roomWidth = std::max(1, available.width() - frameWidth);
    const int roomHeight = std::max(1, available.height() - frameHeight);
    bool vertical = designedInside.height() > roomHeight;
    bool horizontal = designedInside.width() > roomWidth;
    // Flags only turn on, so two passes settle them. With room 1000x700, designed 990x800 and bar
    // 17, vertical is set at once, then horizontal because 1007 > 1000; the inside becomes
    // 1000x700.
    for (int pass = 0; pass < 2; ++pass) {
        vertical = vertical || designedInside.height() + (horizontal ? scrollBarExtent : 0) > roomHeight;
        horizontal = horizontal || designedInside.width() + (vertical ? scrollBarExtent : 0) > roomWidth;
    }
    const QSize inside(std::min(roomWidth, designedInside.width() + (vertical ? scrollBarExtent : 0)),
                       std::min(roomHeight, designedInside.height() + (horizontal ? scrollBarExtent : 0)));
    const QSize fittedOuter(inside.width() + frameWidth, inside.height() + frameHeight);
    const QPoint position = available.topLeft() + QPoint((available.width() - fittedOuter.width()) / 2,
                                                         (available.height() - fittedOuter.height()) / 2);
    // max keeps the title bar inside the area even when the fitted window, with its 1-pixel floor,
    // is larger than the area.
    return {QPoint(std::max(position.x(), available.left()), std::max(position.y(), available.top())), inside,
            true};
}

bool PathExists(const QString& path)
{
    // A NUL would cut the name short in the system call and test a different path.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return false;
    }
    // lastModified is invalid when the file's details cannot be read.
    return QFileInfo(path).lastModified().isValid();
}

int DrawWebVisitNumber(std::uint32_t seed)
{
    std::mt19937 generator(seed);
    // Equal seeds give equal draws; a value in [0,1) times 100, truncated, plus 1 spans 1 to 100.
    const double unit = std::generate_canonical<double, 32>(generator);
    return int(unit * 100) + 1;
}

void OccasionalWebVisit(UrlLauncher& launcher)
{
    // Milliseconds since midnight, at most 86,399,999, fit the 32-bit seed.
    OccasionalWebVisit(launcher, std::uint32_t(QTime::currentTime().msecsSinceStartOfDay()));
}

void OccasionalWebVisit(UrlLauncher& launcher, std::uint32_t seed)
{
    if (DrawWebVisitNumber(seed) == 7) {
        launcher.open(kMakerWebPage);
    }
}

bool IsDevelopmentRun()
{
#ifdef DECKWRIGHT_DEVELOPMENT_BUILD
    // Set by DECKWRIGHT_DEVELOPMENT_BUILD alone, at compile time.
    return true;
#else
    return false;
#endif
}

} // namespace deckwright::Main
