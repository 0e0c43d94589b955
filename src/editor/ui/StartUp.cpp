#include "editor/ui/StartUp.h"

#include "editor/ui/Form1.h"
#include "shell/MainUtilities.h"
#include "shell/PrivatePaths.h"
#include "shell/SettingsStore.h"
#include "shell/ui/HandCursor.h"
#include "shell/ui/ProgramIcon.h"
#include "shell/ui/Skin.h"
#include "shell/ui/Splash.h"
#include "shell/ui/WindowPlacement.h"

namespace deckwright {

StartUp::StartUp(Form1& form, SettingsStore& store, const QString& programFolder, Seams seams)
    : m_form(form), m_store(store), m_programFolder(programFolder), m_seams(std::move(seams))
{
}

StartUp::~StartUp() = default;

void StartUp::run()
{
    // The window is centred now on its bare size, and once more as soon as the window
    // system has framed it, which under X11 happens only when it is first shown. On a screen
    // too small for it, it is made smaller to fit, title bar on screen, and its content scrolls.
    Main::FitOnScreenOnceFramed(m_form);
    m_form.setWindowTitle(kProductTitle);
    m_form.setWindowIcon(ProgramIcon());
    Main::ApplySkin(m_form, m_programFolder, m_seams.skinEngine);
    loadHandCursor();
    if (m_seams.webVisitSeed) {
        Main::OccasionalWebVisit(m_seams.launcher, m_seams.webVisitSeed());
    } else {
        Main::OccasionalWebVisit(m_seams.launcher);
    }
    if (!m_splash) {
        m_splash = std::make_unique<Splash>(m_store, m_programFolder, m_seams.holdClock);
    }
    m_splash->SplashShow();
    m_form.LoadMarketPlan();
    if (m_seams.checkInstalled) {
        m_seams.checkInstalled();
    }
    m_form.show();
}

void StartUp::loadHandCursor()
{
    const QString path = m_programFolder + kHandCursorFile;
    // A cursor file that others could have replaced is treated like a missing one.
    if (!Main::PathExists(path) || !trustedSideFile(path, m_programFolder)) {
        return;
    }
    // A file that is no cursor is treated like a missing one: the custom pointer stays the
    // arrow rather than showing a broken or empty image.
    if (const std::optional<QCursor> cursor = LoadCursorFile(path)) {
        m_form.setCustomPointer(*cursor);
    }
}

} // namespace deckwright
