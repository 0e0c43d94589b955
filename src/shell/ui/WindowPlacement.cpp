#include "shell/ui/WindowPlacement.h"

#include "shell/MainUtilities.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace deckwright::Main {
namespace {

QMargins frameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The room a window must leave on a Wayland screen beyond what Qt is told. A Wayland compositor
// tells a program neither where its panels are (the available area is the whole screen) nor,
// when it draws the title bar itself, how tall that is (the frame margins stay empty), and it
// places the window itself, centred in what its panels leave free. Measured under sway on a
// 1366x768 output: a 25-pixel title bar and a 23-pixel bar went uncounted, and the title bar sat
// 16 pixels above the screen's top edge. So room is kept for a panel as tall as GNOME's top bar
// and, where the frame is unknown, for a title bar and borders of the usual size.
QMargins roomToKeep(const QMargins& frame)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return frame;
    }
    constexpr int kPanel = 32;
    constexpr int kTitleBar = 32;
    constexpr int kBorder = 4;
    QMargins room = frame.isNull() ? QMargins(kBorder, kTitleBar + kBorder, kBorder, kBorder) : frame;
    room.setTop(room.top() + kPanel);
    return room;
}

// Watches a window until its frame is known, places it once more and then leaves.
class RecentreWhenFramed : public QObject
{
public:
    RecentreWhenFramed(QWidget& window, void (*place)(QWidget&))
        : QObject(&window), m_window(window), m_place(place)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool placementEvent =
            event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show;
        if (watched == &m_window && placementEvent && !frameMargins(m_window).isNull()) {
            m_window.removeEventFilter(this);
            m_place(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
    void (*m_place)(QWidget&);
};

} // namespace

void CenterOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Showing a window that was never resized gives it its preferred size; do the same now
    // so that a hidden window is centred with the size it will show with.
    if (!window.isVisible() && !window.testAttribute(Qt::WA_Resized)) {
        window.ensurePolished();
        window.adjustSize();
    }
    const QMargins frame = frameMargins(window);
    const QSizeF outer(window.width() + frame.left() + frame.right(),
                       window.height() + frame.top() + frame.bottom());
    // move() places the outer frame's top left corner for a top-level window.
    window.move(CentredPosition(screen->geometry(), outer));
}

void CenterOnScreenOnceFramed(QWidget& window)
{
    CenterOnScreen(window);
    if (frameMargins(window).isNull()) {
        new RecentreWhenFramed(window, &CenterOnScreen);
    }
}

void FitOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    int scrollBarExtent = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    // At a scale factor that is not whole the window can come out a pixel smaller than asked for;
    // the page would then miss a pixel beside its scroll bar and show a second bar to scroll it.
    const qreal ratio = window.devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        ++scrollBarExtent;
    }
    const WindowFit fit =
        Main::FitOnScreen(screen->geometry(), screen->availableGeometry(), window.sizeHint(),
                          roomToKeep(frameMargins(window)), scrollBarExtent);
    if (window.size() != fit.insideSize) {
        window.setFixedSize(fit.insideSize);
    }
    window.move(fit.position);
}

void FitOnScreenOnceFramed(QWidget& window)
{
    FitOnScreen(window);
    if (frameMargins(window).isNull()) {
        new RecentreWhenFramed(window, &FitOnScreen);
    }
}

void BringToFront(QWidget& window)
{
    if (!window.isVisible()) {
        return;
    }
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.raise();
    window.activateWindow();
}

} // namespace deckwright::Main
