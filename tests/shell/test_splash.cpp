/*
 * Tests the startup splash. It covers whether the splash shows, given the ShowAgain setting and
 * the files in the program's Splash folder, and how it lays out the picture, white band, check box
 * and frame lines. It also covers how the hold behaves. init gives each test a fresh temporary
 * folder and SettingsStore, and a FakeHoldClock measures the hold. SplashShow returns only after
 * the hold, and the tests then read the exact elapsed length from the clock. Work that must happen
 * while the splash is up is queued on zero-delay timers, which run inside the hold's event
 * processing.
 */
#include "shell/MainUtilities.h"
#include "shell/SettingsStore.h"
#include "shell/ui/Splash.h"
#include "support/FakeHoldClock.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedMessageSeam.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dirent.h>

using namespace deckwright;
using namespace std::chrono_literals;

namespace {

// The settings key the splash reads; the data rows show that a stored 1 hides it.
const QString kShowAgain = QStringLiteral("ShowAgain");

// Creates missing parent folders first, so a picture can go into a Splash folder that does not
// exist yet.
bool writePicture(const QString& path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture.save(path, "PNG");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first regular, visible entry as the file system lists the folder, asked without Qt.
QString firstListedFile(const QString& folder)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    QString first;
    // A null DIR from a failed opendir ends the loop at once and yields an empty name.
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        // Skips dot entries, hidden files and subfolders, which the data rows show the splash
        // ignores too.
        if (!name.startsWith(u'.') && QFileInfo(folder + u'/' + name).isFile()) {
            first = name;
            break;
        }
    }
    if (dir) {
        closedir(dir);
    }
    return first;
}

// Counts how often a widget was shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Counts Show events only and never consumes one, so the splash behaves as if unfiltered.
        shows += event->type() == QEvent::Show;
        return false;
    }
};

// Converts a clock duration to seconds as a double, for comparison with the hold lengths.
double seconds(HoldClock::Clock::duration length)
{
    return std::chrono::duration<double>(length).count();
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsOnlyWithAPictureAndShowAgainZero_data();
    void showsOnlyWithAPictureAndShowAgainZero();
    void laysOutPictureBandCheckBoxAndFrame();
    void showsTheFirstFileOfTheListing();
    void clicksDuringTheHoldStoreAtOnce();
    void storeThatFailsIsReportedOnceAndNothingBreaks();
    void holdProcessesEventsAndEndsOnTime_data();
    void holdProcessesEventsAndEndsOnTime();

private:
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

// Qt runs init before each test function and each data row, so every case starts with an empty
// store and program folder.
void TestSplash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + QStringLiteral("/program");
    QDir().mkpath(m_folder);
    m_store = std::make_unique<SettingsStore>(m_dir->path() + QStringLiteral("/settings.sqlite"));
}

void TestSplash::cleanup()
{
    // The store is destroyed before the folder holding its file is removed.
    m_store.reset();
    m_dir.reset();
}

void TestSplash::showsOnlyWithAPictureAndShowAgainZero_data()
{
    QTest::addColumn<QString>("showAgain"); // a null string leaves the key missing
    QTest::addColumn<QString>("content");   // "picture", "text", "hidden", "folder" or "none"
    QTest::addColumn<bool>("shown");
    // A missing key counts as a first start and shows the splash.
    QTest::newRow("first start, picture") << QString() << "picture" << true;
    QTest::newRow("stored 0, picture") << "0"
                                       << "picture" << true;
    QTest::newRow("stored 1, picture") << "1"
                                       << "picture" << false;
    // 1.0 is read as the number 1 and hides the splash too. Text that is no number shows it, just
    // as 0 does.
    QTest::newRow("stored 1.0, picture") << "1.0"
                                         << "picture" << false;
    QTest::newRow("stored text that is no number") << "yes"
                                                   << "picture" << true;
    QTest::newRow("no folder Splash") << "0"
                                      << "none" << false;
    QTest::newRow("only a hidden file and a folder") << "0"
                                                     << "hidden" << false;
    QTest::newRow("file that is no picture") << "0"
                                             << "text" << false;
}

void TestSplash::showsOnlyWithAPictureAndShowAgainZero()
{
    QFETCH(QString, showAgain);
    QFETCH(QString, content);
    QFETCH(bool, shown);
    if (!showAgain.isNull()) {
        m_store->SaveSetting(kApplicationName, kProductTitle, kShowAgain, showAgain);
    }
    const QString splashFolder = m_folder + QStringLiteral("/Splash");
    if (content == QStringLiteral("picture")) {
        QVERIFY(writePicture(splashFolder + QStringLiteral("/welcome.png"), 120, 80));
    } else if (content == QStringLiteral("text")) {
        QVERIFY(writeBytes(splashFolder + QStringLiteral("/readme.png"), "not a picture\n"));
    } else if (content == QStringLiteral("hidden")) {
        QVERIFY(writePicture(splashFolder + QStringLiteral("/.hidden.png"), 120, 80));
        // A folder named like a picture must not be taken for one.
        QVERIFY(QDir().mkpath(splashFolder + QStringLiteral("/inner.png")));
    }

    FakeHoldClock clock;
    Splash splash(*m_store, m_folder, &clock);
    ShowCounter counter;
    // The filter still counts the show, even though the splash is hidden again by the time
    // SplashShow returns.
    splash.installEventFilter(&counter);
    splash.SplashShow();

    QCOMPARE(counter.shows, shown ? 1 : 0);
    QVERIFY(!splash.isVisible());
    // A splash that is not shown must not hold at all. A shown one holds for the development or
    // the normal length, depending on how the program runs.
    const double expectedHold =
        shown ? (Main::IsDevelopmentRun() ? Splash::kDevelopmentHold : Splash::kHold) : 0;
    QCOMPARE(seconds(clock.elapsedSinceStart()), expectedHold);
}

void TestSplash::laysOutPictureBandCheckBoxAndFrame()
{
    QVERIFY(writePicture(m_folder + QStringLiteral("/Splash/narrow.png"), 200, 90));
    FakeHoldClock clock;
    Splash splash(*m_store, m_folder, &clock);
    QRect geometryWhileShown;
    // Runs once the hold starts processing events, while the splash is on screen, to capture its
    // position before it hides.
    QTimer::singleShot(0, &splash, [&] { geometryWhileShown = splash.frameGeometry(); });
    splash.SplashShow();

    QCOMPARE(splash.windowTitle(), QStringLiteral("Deckwright"));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    // 300 twips (20 pixels) of white band below the picture.
    QCOMPARE(splash.size(), QSize(200, 110));
    const auto* image = splash.findChild<QLabel*>(QStringLiteral("Image1"));
    QCOMPARE(image->geometry(), QRect(0, 0, 200, 110));
    QCOMPARE(image->pixmap().size(), QSize(200, 90));
    // The box ends 20 twips above the bottom edge: top = 1650 - 375 - 20 twips.
    const auto* check = splash.findChild<QCheckBox*>(QStringLiteral("Check1"));
    // At 15 twips a pixel, the top of 1650 - 375 - 20 = 1255 twips rounds to 84, and 375 twips of
    // height give 25.
    QCOMPARE(check->geometry(), QRect(8, 84, 281, 25));
    QCOMPARE(check->text(), QStringLiteral("Hide this at next startup"));
    QVERIFY(check->font().bold());
    QCOMPARE(check->font().pointSize(), 9);
    QVERIFY(!check->isChecked());
    QCOMPARE(check->palette().color(check->backgroundRole()), QColor(Qt::white));
    QVERIFY(check->autoFillBackground());
    // The lines hug the four edges and run on far past the window.
    auto line = [&](int n) {
        return splash.findChild<QWidget*>(QStringLiteral("Line%1").arg(n))->geometry();
    };
    // Each line is 668 pixels long. The right and bottom lines sit at 199 and 109, one pixel
    // inside the 200 by 110 window.
    QCOMPARE(line(1), QRect(0, 0, 1, 668));
    QCOMPARE(line(2), QRect(0, 0, 668, 1));
    QCOMPARE(line(3), QRect(199, 0, 1, 668));
    QCOMPARE(line(4), QRect(0, 109, 668, 1));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The splash is centred on the primary screen while it is shown.
    QCOMPARE(geometryWhileShown.center(), screen.center());
}

void TestSplash::showsTheFirstFileOfTheListing()
{
    const QString splashFolder = m_folder + QStringLiteral("/Splash");
    // The names are out of alphabetical order and each picture has its own width, 100 to 140, so
    // the shown width tells which file was used.
    const QStringList names{QStringLiteral("b.png"), QStringLiteral("a.png"), QStringLiteral("c.png"),
                            QStringLiteral("zz.png"), QStringLiteral("m.png")};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(writePicture(splashFolder + u'/' + names[i], 100 + 10 * i, 50));
    }
    // The expected file is whatever readdir lists first, not the alphabetically first name.
    const QString first = firstListedFile(splashFolder);
    FakeHoldClock clock;
    Splash splash(*m_store, m_folder, &clock);
    QCOMPARE(QFileInfo(splash.firstSplashPicture()).fileName(), first);
    splash.SplashShow();
    QCOMPARE(splash.width(), 100 + 10 * int(names.indexOf(first)));
}

void TestSplash::clicksDuringTheHoldStoreAtOnce()
{
    QVERIFY(writePicture(m_folder + QStringLiteral("/Splash/welcome.png"), 320, 200));
    FakeHoldClock clock;
    Splash splash(*m_store, m_folder, &clock);
    auto* check = splash.findChild<QCheckBox*>(QStringLiteral("Check1"));
    auto stored = [&] { return m_store->GetSetting(kApplicationName, kProductTitle, kShowAgain); };

    QStringList seen;
    // Nested zero-delay timers run one after the other inside the hold. First comes a mouse click
    // at x 6, near the box's left edge, then a Space key press; each one toggles the box.
    QTimer::singleShot(0, check, [&] {
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        // The stored value is read right after each toggle, with " hidden" added if the splash has
        // already gone.
        seen << stored() + (splash.isVisible() ? QString() : QStringLiteral(" hidden"));
        QTimer::singleShot(0, check, [&] {
            QTest::keyClick(check, Qt::Key_Space);
            seen << stored() + (splash.isVisible() ? QString() : QStringLiteral(" hidden"));
        });
    });
    splash.SplashShow();

    // Checking stores 1 and unchecking stores 0 at once, both while the splash is still visible.
    QCOMPARE(seen, QStringList({QStringLiteral("1"), QStringLiteral("0")}));
    // The clicks do not cut the hold short.
    QCOMPARE(seconds(clock.elapsedSinceStart()),
             Main::IsDevelopmentRun() ? Splash::kDevelopmentHold : Splash::kHold);
}

void TestSplash::storeThatFailsIsReportedOnceAndNothingBreaks()
{
    // A store below an ordinary file can never be opened.
    QVERIFY(writeBytes(m_dir->path() + QStringLiteral("/blocker"), "x"));
    SettingsStore brokenStore(m_dir->path() + QStringLiteral("/blocker/settings.sqlite"));
    QVERIFY(writePicture(m_folder + QStringLiteral("/Splash/welcome.png"), 320, 200));
    ScriptedMessageSeam messages;
    FakeHoldClock clock;
    Splash splash(brokenStore, m_folder, &clock);
    auto* check = splash.findChild<QCheckBox*>(QStringLiteral("Check1"));
    // Three toggles against a store that cannot be written; ScriptedMessageSeam collects what the
    // splash shows in response.
    QTimer::singleShot(0, check, [&] {
        check->click();
        check->click();
        check->click();
    });
    splash.SplashShow();

    // The hold still ran despite the failing store.
    QVERIFY(clock.elapsedSinceStart() > 0s);
    // Three failed saves produce a single message.
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().title, QStringLiteral("Deckwright"));
}

void TestSplash::holdProcessesEventsAndEndsOnTime_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("expected");
    QTest::newRow("development hold") << 0.4 << 0.4;
    QTest::newRow("full hold") << 4.0 << 4.0;
    // 0.0125 seconds is not a whole number of polling steps, yet the hold must end at exactly that
    // length.
    QTest::newRow("fraction not a multiple of the poll") << 0.0125 << 0.0125;
    QTest::newRow("nothing to wait") << 0.0 << 0.0;
    // A negative length is treated as no hold at all.
    QTest::newRow("negative") << -1.0 << 0.0;
}

void TestSplash::holdProcessesEventsAndEndsOnTime()
{
    QFETCH(double, length);
    QFETCH(double, expected);
    FakeHoldClock clock;
    Splash splash(*m_store, m_folder, &clock);
    bool eventHandled = false;
    // Queued before the hold, this shows whether the hold processes events. It must for any
    // positive length and must not when there is nothing to wait.
    QTimer::singleShot(0, &splash, [&] { eventHandled = true; });
    splash.SplashHold(length);
    QCOMPARE(seconds(clock.elapsedSinceStart()), expected);
    QCOMPARE(eventHandled, expected > 0);
}

DECKWRIGHT_GUI_TEST_MAIN(TestSplash)
#include "test_splash.moc"
