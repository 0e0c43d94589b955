#include "shell/ui/Skin.h"

#include "shell/PrivatePaths.h"
#include "shell/ui/SkinEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSet>

namespace deckwright::Main {
namespace {

bool takesSkinBackground(const QWidget& widget)
{
    return qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QCheckBox*>(&widget) ||
           qobject_cast<const QGroupBox*>(&widget) || qobject_cast<const QLabel*>(&widget) ||
           widget.inherits(kPictureBoxClass);
}

// How a widget looked before the skin's colour, so that a skin that fails to load can be
// taken back without a trace.
struct DesignedLook
{
    QWidget* widget;
    QPalette palette;
    bool autoFill;
};

// Gives one palette role of widget a colour of its own.
DesignedLook setColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    const DesignedLook look{&widget, widget.palette(), widget.autoFillBackground()};
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
    return look;
}

// Gives widget the colours it shows now in roles as colours of its own.
DesignedLook keepColours(QWidget& widget, const QSet<QPalette::ColorRole>& roles)
{
    const DesignedLook look{&widget, widget.palette(), widget.autoFillBackground()};
    QPalette palette = widget.palette();
    for (QPalette::ColorRole role : roles) {
        palette.setColor(role, palette.color(role));
    }
    widget.setPalette(palette);
    return look;
}

void restore(const QList<DesignedLook>& looks)
{
    // Latest first, so a widget changed twice ends with the palette it started with.
    for (auto look = looks.crbegin(); look != looks.crend(); ++look) {
        look->widget->setPalette(look->palette);
        look->widget->setAutoFillBackground(look->autoFill);
    }
}

} // namespace

void ApplySkin(QWidget& mainWindow, const QString& programFolder, SkinEngine& engine)
{
    const QString skinFile = programFolder + kSkinFile;
    // A skin that others could have written would let them restyle the window, its texts
    // included, so it counts as missing.
    if (!QFileInfo(skinFile).isFile() || !trustedSideFile(skinFile, programFolder)) {
        return;
    }

    QList<QWidget*> recoloured{&mainWindow};
    const QList<QWidget*> controls = mainWindow.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->isWindow() && takesSkinBackground(*control)) {
            recoloured.append(control);
        }
    }
    // Qt hands a palette colour down to every child that has none of its own, through any
    // number of generations. The children that are not recoloured themselves (the text box in
    // a picture box, the button on the window) first get the colours they show now as their
    // own, before anything changes.
    QSet<QPalette::ColorRole> changedRoles;
    for (const QWidget* widget : std::as_const(recoloured)) {
        changedRoles.insert(widget->backgroundRole());
    }
    QList<DesignedLook> designed;
    for (QWidget* widget : std::as_const(recoloured)) {
        const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (!child->isWindow() && !recoloured.contains(child)) {
                designed.append(keepColours(*child, changedRoles));
            }
        }
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget* widget : std::as_const(recoloured)) {
        designed.append(setColour(*widget, widget->backgroundRole(), buttonFace));
        widget->setAutoFillBackground(true);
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
