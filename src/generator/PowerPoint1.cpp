#include "generator/PowerPoint1.h"

#include "generator/ObjectModel.h"
#include "shell/MessageSeam.h"
#include "shell/ProductNames.h"

namespace deckwright::PowerPoint1 {

bool IsPowerPointRunning(om::Automation& automation)
{
    try {
        const std::shared_ptr<om::Application> running = automation.attach();
        if (running && running->name() == automation.runningName()) {
            return true;
        }
    } catch (...) {
        // Nothing of ours answers; the user may still run an office of their own.
    }
    // An office the user started the ordinary way does not listen on our pipe, yet the run would
    // take place inside it, beside the user's other unsaved documents: that is what the warning
    // is for.
    try {
        return automation.isRunningForUser();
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
