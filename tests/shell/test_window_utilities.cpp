/*
 * Tests the window helpers of Main in four ways. CentredPosition and FitOnScreen are pure
 * geometry, checked against tabled screens. CenterOnScreen is checked on a real window shown on
 * the primary screen. PathExists runs against a temporary folder of files and links, and the
 * occasional web visit is checked with a RecordingUrlLauncher over ten thousand seeds. Geometry
 * rows are in device-independent pixels, and every FitOnScreen result is also checked to keep the
 * framed window within the available area. The window test needs a GUI application for
 * primaryScreen.
 */
#include "shell/MainUtilities.h"
#include "shell/ui/WindowPlacement.h"
#include "support/GuiTestMain.h"
#include "support/RecordingUrlLauncher.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace deckwright;

class TestWindowUtilities : public QObject
{
    Q_OBJECT

private slots:
    void centredPosition_data();
    void centredPosition();
    void centerOnScreenCountsTheWholeWindow_data();
    void centerOnScreenCountsTheWholeWindow();
    void fitOnScreen_data();
    void fitOnScreen();
    void pathExists_data();
    void pathExists();
    void webVisitOnAboutOneStartInAHundredAndOnlyOnDrawSeven();
};

void TestWindowUtilities::centredPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSizeF>("outer");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("window of the screen's size")
        << QRect(0, 0, 1280, 1024) << QSizeF(1280, 1024) << QPoint(0, 0);
    // Centring halves the spare room: (1280-850)/2 = 215 and (1024-780)/2 = 122.
    QTest::newRow("main window on a common screen")
        << QRect(0, 0, 1280, 1024) << QSizeF(850, 780) << QPoint(215, 122);
    // (1281-848)/2 = 216.5 and (1024-751)/2 = 136.5 round up to 217 and 137.
    QTest::newRow("half pixels round to the nearest")
        << QRect(0, 0, 1281, 1024) << QSizeF(848, 751) << QPoint(217, 137);
    // (800-99.4)/2 = 350.3 and (600-99.6)/2 = 250.2 give 350 and 250; rounding 99.4 to 99 first
    // would have given 350.5, so the size is not rounded before halving.
    QTest::newRow("fractional outer size") << QRect(0, 0, 800, 600) << QSizeF(99.4, 99.6) << QPoint(350, 250);
    // Negative spare room gives a negative offset: (800-900)/2 = -50.
    QTest::newRow("larger than the screen overlaps both edges")
        << QRect(0, 0, 800, 600) << QSizeF(900, 700) << QPoint(-50, -50);
    // The screen's own origin is added: 1920 + (1280-880)/2 = 2120 and 0 + (1024-824)/2 = 100.
    QTest::newRow("primary screen right of another")
        << QRect(1920, 0, 1280, 1024) << QSizeF(880, 824) << QPoint(2120, 100);
}

void TestWindowUtilities::centredPosition()
{
    QFETCH(QRect, screen);
    QFETCH(QSizeF, outer);
    QFETCH(QPoint, expected);
    QCOMPARE(Main::CentredPosition(screen, outer), expected);
}

void TestWindowUtilities::centerOnScreenCountsTheWholeWindow_data()
{
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraHeight");
    QTest::newRow("exactly the screen") << 0 << 0;
    QTest::newRow("larger than the screen") << 120 << 60;
    QTest::newRow("smaller than the screen") << -200 << -100;
}

void TestWindowUtilities::centerOnScreenCountsTheWholeWindow()
{
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);
    // Uses the real primary screen, so the rows give sizes relative to it rather than fixed
    // numbers.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.resize(screen.width() + extraWidth, screen.height() + extraHeight);
    Main::CenterOnScreen(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Re-centring once shown accounts for a frame the window system may have added.
    Main::CenterOnScreen(window);

    const QRect outer = window.frameGeometry();
    // Equal gaps on both sides must hold even when the window is larger than the screen and the
    // gaps are negative.
    QCOMPARE(outer.left() - screen.left(), screen.right() - outer.right());
    QCOMPARE(outer.top() - screen.top(), screen.bottom() - outer.bottom());
    // A window exactly the screen's size sits at the screen's corner only if no frame made it
    // larger, hence the size check.
    if (extraWidth == 0 && extraHeight == 0 && outer.size() == screen.size()) {
        QCOMPARE(outer.topLeft(), screen.topLeft());
    }
}

void TestWindowUtilities::fitOnScreen_data()
{
    // Screens in device-independent pixels: a 1920x1080 screen at scale 1.5 is 1280x720. The
    // main window's inside is 848x750; a window manager's frame of 4 and a title bar of 24.
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("inside");
    const QRect common(0, 0, 1280, 1024);
    // The framed window is 848+8 by 750+28 = 856x778, so centring gives (1280-856)/2 = 212 and
    // (1024-778)/2 = 123.
    QTest::newRow("scale 1, 1280x1024: centred, unchanged")
        << common << common << QPoint(212, 123) << QSize(848, 750);
    QTest::newRow("scale 1.25, 1920x1080: centred, unchanged")
        << QRect(0, 0, 1536, 864) << QRect(0, 0, 1536, 864) << QPoint(340, 43) << QSize(848, 750);
    // Centred on the screen it would end at 11+778 = 789, past the available 780, so the expected
    // top is 780-778 = 2, the lowest that keeps it inside.
    QTest::newRow("fits, but centring would reach under a panel")
        << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 780) << QPoint(212, 2) << QSize(848, 750);
    // 778 does not fit in 720, so the inside shrinks to 720-28 = 692 and widens by the 15-pixel
    // scroll bar to 863.
    QTest::newRow("scale 1.5, 1920x1080: shorter, room for the scroll bar")
        << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QPoint(204, 0) << QSize(863, 692);
    // Same device-independent size as the row above, so the same result.
    QTest::newRow("scale 2, 2560x1440")
        << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QPoint(204, 0) << QSize(863, 692);
    // The available height, 728, not the screen's 768, sets the inside height: 728-28 = 700.
    QTest::newRow("scale 1, 1366x768 with a task bar")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << QPoint(247, 0) << QSize(863, 700);
    // The expected position lies within the available area that starts at 1968, right of the
    // panel.
    QTest::newRow("panel on the left, screen to the right of another")
        << QRect(1920, 0, 1280, 720) << QRect(1968, 0, 1232, 720) << QPoint(2148, 0) << QSize(863, 692);
    // Both sizes are capped by the available area less the frame: 800-8 = 792 and 600-28 = 572.
    QTest::newRow("too narrow and too short: both scroll bars")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QPoint(0, 0) << QSize(792, 572);
    // Only the width is capped, at 792; the horizontal scroll bar adds 15 to the height, giving
    // 765, which still fits.
    QTest::newRow("narrow only: the horizontal bar needs height")
        << QRect(0, 0, 800, 1024) << QRect(0, 0, 800, 1024) << QPoint(0, 115) << QSize(792, 765);
}

void TestWindowUtilities::fitOnScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QPoint, position);
    QFETCH(QSize, inside);
    const QMargins frame(4, 24, 4, 4);
    // The last argument is the room a scroll bar takes: 848+15 = 863 in the shrunk rows.
    const Main::WindowFit fit = Main::FitOnScreen(screen, available, QSize(848, 750), frame, 15);
    QCOMPARE(fit.position, position);
    QCOMPARE(fit.insideSize, inside);
    // shrunk is expected exactly when the inside differs from the requested 848x750.
    QCOMPARE(fit.shrunk, inside != QSize(848, 750));
    // Whatever the screen, the whole window, title bar included, lies in the available area.
    const QRect outer(fit.position, fit.insideSize.grownBy(frame));
    QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(outer.x())
                                                       .arg(outer.y())
                                                       .arg(outer.width())
                                                       .arg(outer.height())));
}

void TestWindowUtilities::pathExists_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("expected");
    // "@" stands for the test's own folder, "@@" for the empty path.
    QTest::newRow("empty path") << QStringLiteral("@@") << false;
    QTest::newRow("ordinary file") << QStringLiteral("/HAND-M.CUR") << true;
    QTest::newRow("folder") << QStringLiteral("/Splash") << true;
    QTest::newRow("missing file") << QStringLiteral("/nothing.png") << false;
    QTest::newRow("file in a missing folder") << QStringLiteral("/missing/HAND-M.CUR") << false;
    // A trailing slash after a file asks for it as a folder, which must fail.
    QTest::newRow("file used as a folder") << QStringLiteral("/HAND-M.CUR/") << false;
    // The part before the NUL names a real file, so the NUL must not cut the name short.
    QTest::newRow("NUL inside the name")
        << QStringLiteral("/HAND-M.CUR") + QChar(u'\0') + QStringLiteral("x") << false;
    // Links are followed: one whose target is missing does not count, and one to a file does.
    QTest::newRow("link to nothing") << QStringLiteral("/dangling") << false;
    QTest::newRow("link to a file") << QStringLiteral("/link") << true;
}

void TestWindowUtilities::pathExists()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.path() + QStringLiteral("/HAND-M.CUR"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Splash")));
    QVERIFY(
        QFile::link(folder.path() + QStringLiteral("/gone"), folder.path() + QStringLiteral("/dangling")));
    QVERIFY(QFile::link(file.fileName(), folder.path() + QStringLiteral("/link")));

    // The empty-path row passes a null QString instead of a path inside the folder.
    const QString path = relativePath == QStringLiteral("@@") ? QString() : folder.path() + relativePath;
    QCOMPARE(Main::PathExists(path), expected);
}

void TestWindowUtilities::webVisitOnAboutOneStartInAHundredAndOnlyOnDrawSeven()
{
    int visits = 0;
    // Indexed by the draw itself, 1 to 100; slot 0 stays unused.
    QList<int> drawsSeen(101, 0);
    for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        RecordingUrlLauncher launcher;
        Main::OccasionalWebVisit(launcher, seed);
        const int draw = Main::DrawWebVisitNumber(seed);
        QVERIFY2(draw >= 1 && draw <= 100, qPrintable(QString::number(draw)));
        ++drawsSeen[draw];
        // A page is opened exactly when the draw is 7, so the visit and the draw must agree seed
        // by seed.
        QCOMPARE(launcher.opened().size(), draw == 7 ? 1 : 0);
        if (!launcher.opened().isEmpty()) {
            QCOMPARE(launcher.opened().first(), Main::kMakerWebPage);
            ++visits;
        }
    }
    // About 100 in 10,000; the bounds are more than four standard deviations wide.
    QVERIFY2(visits >= 60 && visits <= 140, qPrintable(QString::number(visits)));
    // Seeing both ends shows the whole 1 to 100 range is reached, not just that values stay inside
    // it.
    QVERIFY(drawsSeen[1] > 0 && drawsSeen[100] > 0);
}

DECKWRIGHT_GUI_TEST_MAIN(TestWindowUtilities)
#include "test_window_utilities.moc"
