#include "editor/ui/Form1.h"
#include "editor/ui/StartUp.h"
#include "generator/IsInstalled.h"
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "shell/ui/DesktopUrlLauncher.h"
#include "shell/ui/MessageBoxSeam.h"
#include "shell/ui/StyleSheetSkinEngine.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    using namespace deckwright;
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.orvessa.deckwright"));
    MessageBoxSeam messageBoxes;
    setMessageSeam(&messageBoxes);

    SettingsStore store(SettingsStore::defaultFilePath());
    if (!store.movedAsideTo().isEmpty()) {
        showMessage({QStringLiteral("The settings store %1 could not be read and was moved aside to\n%2\n\n"
                                    "Deckwright starts with an empty plan.")
                         .arg(store.filePath(), store.movedAsideTo()),
                     kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
    }

    LibreOfficeAutomation office;
    DesktopUrlLauncher launcher;
    StyleSheetSkinEngine skinEngine;
    Form1 window(store);
    window.setAutomation(&office);
    StartUp startUp(window, store, QCoreApplication::applicationDirPath(),
                    {.launcher = launcher, .skinEngine = skinEngine, .checkInstalled = [&office] {
                         IsInstalled::CheckPowerPointInstalled(office);
                     }});
    startUp.run();

    // A measuring aid for the start-up benchmark: end as soon as the window has been shown.
    if (qEnvironmentVariableIsSet("DECKWRIGHT_EXIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    const int exitCode = app.exec();
    setMessageSeam(nullptr);
    return exitCode;
}
