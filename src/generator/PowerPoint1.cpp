#include "generator/PowerPoint1.h"

#include "generator/ObjectModel.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"

namespace deckwright::PowerPoint1 {

bool IsPowerPointRunning(om::Automation& automation)
{
    try {
        const std::shared_ptr<om::Application> running = automation.attach();
        return running && running->name() == automation.runningName();
    } catch (...) {
        return false;
    }
}

bool WarnPowerPointOpen(om::Automation& automation)
{
    if (!IsPowerPointRunning(automation)) {
        return false;
    }
    const QString program = automation.displayName();
    const MessageAnswer answer =
        showMessage({program + QStringLiteral(" may be open. It is recommended that you close ") + program +
                         QStringLiteral(" first.\r\n\r\nWould you like to proceed anyway?"),
                     kProductTitle, MessageButtons::YesNo, MessageIcon::None});
    return answer == MessageAnswer::No;
}

} // namespace deckwright::PowerPoint1
