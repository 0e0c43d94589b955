// The window, loaded by the program (main.cpp) only when it opens one: Qt Widgets, the office
// bridge and the spelling dictionary come with it.

#include "editor/ui/Form1.h"
#include "editor/ui/StartUp.h"
#include "generator/IsInstalled.h"
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "shell/MessageSeam.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "shell/ui/DesktopUrlLauncher.h"
#include "shell/ui/DevicePixelStyle.h"
#include "shell/ui/MessageBoxSeam.h"
#include "shell/ui/StyleSheetSkinEngine.h"
#include "shell/ui/WindowPlacement.h"
#include "spelling/SpellChecker.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

extern "C" __attribute__((visibility("default"))) int deckwright_window_main(int argc, char* argv[])
{
    using namespace deckwright;
    QApplication app(argc, argv);
    QApplication::setStyle(new DevicePixelStyle);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.orvessa.deckwright"));
    MessageBoxSeam messageBoxes;
    setMessageSeam(&messageBoxes);

    // Before the store is opened: a second copy must not touch the plan at all.
    const QString storePath = SettingsStore::defaultFilePath();
    RunningCopy runningCopy(RunningCopy::defaultFolder(storePath), RunningCopy::storeLockPath(storePath));
    switch (runningCopy.claim()) {
    case RunningCopy::Claim::First:
        break;
    case RunningCopy::Claim::HandedOver:
        // Said on the terminal: a start from a launcher shows the window that came forward, one
        // from a terminal would otherwise return without a word.
        QTextStream(stderr) << "Deckwright is already open for this plan; its window was brought forward.\n";
        return 0;
    case RunningCopy::Claim::NoAnswer:
        showMessage({QStringLiteral("Deckwright is already open for this plan but does not answer.\n\n"
                                    "A second window would write over what you type in the first, so "
                                    "none is opened. Close the other Deckwright, or wait until it has "
                                    "finished its work, and start again."),
                     kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
        return 1;
    case RunningCopy::Claim::Unchecked:
        // Opening anyway could put a second window on a plan that another one holds.
        showMessage({QStringLiteral("Deckwright found no private folder in which to check that no other "
                                    "window holds the plan %1, so it opens none.\n\n"
                                    "Make sure that $XDG_RUNTIME_DIR, or else the folder ~/.cache, is yours "
                                    "and closed to other users, and start again.")
                         .arg(storePath),
                     kProductTitle, MessageButtons::Ok, MessageIcon::Critical});
        return 1;
    }

    SettingsStore store(storePath);
    if (!store.movedAsideTo().isEmpty()) {
        showMessage({QStringLiteral("The settings store %1 could not be read and was moved aside to\n%2\n\n"
                                    "Deckwright starts with an empty plan.")
                         .arg(store.filePath(), store.movedAsideTo()),
                     kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
    }

    // The private pipe name that replaces the usual one when someone else holds it is
    // remembered beside the store, in the user's private folder.
    LibreOfficeAutomation::Options officeOptions;
    officeOptions.privatePipeFile = QFileInfo(store.filePath()).dir().filePath(QStringLiteral("office-pipe"));
    LibreOfficeAutomation office(officeOptions);
    DesktopUrlLauncher launcher;
    StyleSheetSkinEngine skinEngine;
    Form1 window(store);
    window.setAutomation(&office);
    QObject::connect(&runningCopy, &RunningCopy::activationRequested, &window,
                     [&window] { Main::BringToFront(window); });
    StartUp startUp(window, store, QCoreApplication::applicationDirPath(),
                    {.launcher = launcher, .skinEngine = skinEngine, .checkInstalled = [&office] {
                         IsInstalled::CheckPowerPointInstalled(office);
                     }});
    startUp.run();

    // A measuring aid for the start-up benchmark: end as soon as the window has been shown.
    if (qEnvironmentVariableIsSet("DECKWRIGHT_EXIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    // The dictionary takes tens of milliseconds and about ten megabytes to load: it comes once the
    // window is up and drawn, on a thread of its own, well before a user has typed a word.
    QTimer::singleShot(250, &window, [&window, &store] {
        window.startSpelling(
            SpellingSetup::forUser(store.filePath(), QProcessEnvironment::systemEnvironment()));
    });
    const int exitCode = app.exec();
    setMessageSeam(nullptr);
    return exitCode;
}
