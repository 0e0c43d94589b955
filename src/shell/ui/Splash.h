#pragma once

#include "shell/HoldClock.h"

#include <QString>
#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;

namespace deckwright {

class SettingsStore;

// The optional start-up picture: the first file of the folder "Splash" beside the program,
// shown borderless and framed by four thin lines, with a check box along its bottom edge
// that keeps the splash away at later starts. Once created it stays alive, hidden, until the
// program ends.
class Splash : public QWidget
{
    Q_OBJECT

public:
    // Hold lengths in seconds: short in development builds, full in a built program.
    static constexpr double kDevelopmentHold = 0.4;
    static constexpr double kHold = 4.0;
    // How long the hold sleeps between looks at the clock; short enough that the splash
    // never feels sluggish, long enough not to keep a processor core busy.
    static constexpr std::chrono::milliseconds kPollInterval{10};

    // clock may be nullptr for the real steady clock; the splash does not own it.
    Splash(SettingsStore& store, const QString& programFolder, HoldClock* clock = nullptr,
           QWidget* parent = nullptr);

    // Shows the splash, holds it and hides it again; returns at once when the user chose not
    // to see it or there is no picture that can be shown.
    void SplashShow();
    // Waits seconds while processing window events, so the check box works meanwhile.
    void SplashHold(double seconds);

    // The picture SplashShow would show: the first ordinary file of the folder "Splash" in
    // the order the file system lists it, or an empty string.
    QString firstSplashPicture() const;

private:
    void Check1_Click();
    bool userWantsSplash() const;
    void layOut(const QPixmap& picture);

    SettingsStore& m_store;
    QString m_programFolder;
    SteadyHoldClock m_steadyClock;
    HoldClock& m_clock;
    QLabel* m_image;
    std::array<QWidget*, 4> m_lines;
    QCheckBox* m_check;
    bool m_saveFailureReported = false;
};

} // namespace deckwright
