#include "shell/MainUtilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <cmath>
#include <random>

namespace deckwright::Main {

QPoint CentredPosition(const QRect& screen, const QSizeF& outerSize)
{
    const double left = (screen.width() - outerSize.width()) / 2.0;
    const double top = (screen.height() - outerSize.height()) / 2.0;
    return screen.topLeft() + QPoint(int(std::lround(left)), int(std::lround(top)));
}

bool PathExists(const QString& path)
{
    // A NUL would cut the name short in the system call and test a different path.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return false;
    }
    return QFileInfo(path).lastModified().isValid();
}

int DrawWebVisitNumber(std::uint32_t seed)
{
    std::mt19937 generator(seed);
    const double unit = std::generate_canonical<double, 32>(generator);
    return int(unit * 100) + 1;
}

void OccasionalWebVisit(UrlLauncher& launcher)
{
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
    return true;
#else
    return false;
#endif
}

} // namespace deckwright::Main
