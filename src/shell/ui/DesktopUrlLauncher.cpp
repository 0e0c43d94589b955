#include "shell/ui/DesktopUrlLauncher.h"

#include <QDesktopServices>
#include <QUrl>

namespace deckwright {

void DesktopUrlLauncher::open(const QString& url)
{
    // The desktop starts the browser detached; a failure only means no page opens, which is
    // no reason to trouble the user at start-up.
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace deckwright
