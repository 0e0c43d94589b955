#include "shell/ui/Skin.h"

#include "shell/ui/SkinEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace deckwright::Main {
namespace {

bool takesSkinBackground(const QWidget& widget)
{
    return qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QCheckBox*>(&widget) ||
           qobject_cast<const QGroupBox*>(&widget) || qobject_cast<const QLabel*>(&widget) ||
           widget.property(kKindProperty).toString() == kPictureBoxKind;
}

// How a widget looked before the skin's colour, so that a skin that fails to load can be
// taken back without a trace.
struct DesignedLook
{
    QWidget* widget;
    QPalette palette;
    bool paletteWasSet;
    bool autoFill;
};

DesignedLook setBackColour(QWidget& widget, const QColor& colour)
{
    DesignedLook look{&widget, widget.palette(), widget.testAttribute(Qt::WA_SetPalette),
                      widget.autoFillBackground()};
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    return look;
}

void restore(const QList<DesignedLook>& looks)
{
    for (const DesignedLook& look : looks) {
        look.widget->setPalette(look.paletteWasSet ? look.palette : QPalette());
        look.widget->setAutoFillBackground(look.autoFill);
    }
}

} // namespace

void ApplySkin(QWidget& mainWindow, const QString& programFolder, SkinEngine& engine)
{
    const QString skinFile = programFolder + kSkinFile;
    if (!QFileInfo(skinFile).isFile()) {
        return;
    }

    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QList<DesignedLook> designed{setBackColour(mainWindow, buttonFace)};
    const QList<QWidget*> controls = mainWindow.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->isWindow() && takesSkinBackground(*control)) {
            designed.append(setBackColour(*control, buttonFace));
        }
    }

    if (!engine.loadSkin(skinFile, QString())) {
        restore(designed);
        qWarning("Deckwright: the skin %s could not be loaded; the window keeps its own colours.",
                 qUtf8Printable(skinFile));
        return;
    }
    engine.setApplyOptions(engine.applyOptions() | SkinEngine::kApplyColours);
    engine.setApplyToOtherWindows(true);
    engine.setFollowFileChanges(true);
    engine.applyWindow(mainWindow);
}

} // namespace deckwright::Main
