#include "generator/IsInstalled.h"

#include "generator/ObjectModel.h"
#include "shell/MessageSeam.h"
#include "shell/ProductNames.h"

namespace deckwright::IsInstalled {

void CheckPowerPointInstalled(om::Automation& automation)
{
    // Only whether the program is there and runnable is asked: starting an office at every
    // start of Deckwright would cost seconds and leave an office running the user never asked for.
    try {
        if (automation.isInstalled()) {
            return;
        }
    } catch (...) {
        // A check that cannot answer counts as "not found", so the user still hears about it.
    }
    try {
        const QString program = automation.displayName();
        showMessage({program + QStringLiteral(" is not installed on this computer. You need to have it "
                                              "installed to use this software."),
                     kProductTitle, MessageButtons::Ok, MessageIcon::None});
    } catch (...) {
        // The message is advice; start-up goes on whatever happens while giving it.
    }
}

} // namespace deckwright::IsInstalled
