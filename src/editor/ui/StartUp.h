#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace deckwright {

class Form1;
class HoldClock;
class SettingsStore;
class SkinEngine;
class Splash;
class UrlLauncher;

// Prepares the main window while it is still hidden, then shows it: centre it, give it its
// title and icon, apply the optional skin, load the hand cursor, maybe visit the maker's web
// page, show the splash, fill the editor from the store, check for the presentation program
// and finally show the window.
class StartUp
{
public:
    // What start-up reaches outside the program through; tests put doubles in their place.
    struct Seams
    {
        UrlLauncher& launcher;
        SkinEngine& skinEngine;
        // Tells the user when the presentation program is missing; must not start it.
        std::function<void()> checkInstalled = {};
        // The splash hold's clock; nullptr for the real one.
        HoldClock* holdClock = nullptr;
        // Seeds the draw of the occasional web visit; empty for the time of day.
        std::function<std::uint32_t()> webVisitSeed = {};
    };

    StartUp(Form1& form, SettingsStore& store, const QString& programFolder, Seams seams);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Runs the whole sequence once; returns with the main window shown.
    void run();

    // The splash window once start-up has used it; it stays alive, hidden, until the end.
    Splash* splash() const { return m_splash.get(); }

private:
    void loadHandCursor();

    Form1& m_form;
    SettingsStore& m_store;
    QString m_programFolder;
    Seams m_seams;
    std::unique_ptr<Splash> m_splash;
};

} // namespace deckwright
