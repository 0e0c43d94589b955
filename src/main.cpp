#include "editor/ui/Form1.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "shell/ui/MessageBoxSeam.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    deckwright::MessageBoxSeam messageBoxes;
    deckwright::setMessageSeam(&messageBoxes);

    deckwright::SettingsStore store(deckwright::SettingsStore::defaultFilePath());
    if (!store.movedAsideTo().isEmpty()) {
        deckwright::showMessage(
            {QStringLiteral("The settings store %1 could not be read and was moved aside to\n%2\n\n"
                            "Deckwright starts with an empty plan.")
                 .arg(store.filePath(), store.movedAsideTo()),
             deckwright::kProductTitle, deckwright::MessageButtons::Ok, deckwright::MessageIcon::Warning});
    }

    deckwright::Form1 window(store);
    window.LoadMarketPlan();
    window.show();
    const int exitCode = app.exec();
    deckwright::setMessageSeam(nullptr);
    return exitCode;
}
