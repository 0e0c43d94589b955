/*
 * Runs StartUp::run against a Form1 whose settings store and program folder sit in a temporary
 * folder made fresh for each test function. The skin engine, URL launcher, hold clock, installed
 * check and web visit seed are all passed in as options, so their calls can be recorded. One test
 * logs each step it can see through an application-wide event filter and logging subclasses of the
 * recorders. It notes for each step whether the window was already showing and whether the hand
 * pointer was loaded. Another test makes side files missing or writable by others and expects a
 * plain start, and a last one runs the event loop to show that the hidden splash lets the program
 * end.
 */
#include "editor/ui/Form1.h"
#include "editor/ui/StartUp.h"
#include "shell/MainUtilities.h"
#include "shell/SettingsStore.h"
#include "shell/ui/Splash.h"
#include "support/FakeHoldClock.h"
#include "support/Files.h"
#include "support/Form1Controls.h"
#include "support/GuiTestMain.h"
#include "support/RecordingSkinEngine.h"
#include "support/RecordingUrlLauncher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace deckwright;
using namespace deckwright::test;

namespace {

bool copyShippedCursor(const QString& programFolder)
{
    // QFile::copy returns false if the source is absent or the target already exists, so the
    // caller's QVERIFY stops the test on either.
    return QFile::copy(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                           QStringLiteral("/resources/HAND-M.CUR"),
                       programFolder + QStringLiteral("/HAND-M.CUR"));
}

bool writePicture(const QString& path)
{
    // Saving does not make folders, so mkpath first creates any missing one such as Splash.
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(300, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    return picture.save(path, "PNG");
}

std::uint32_t seedThatVisits()
{
    // Counts up from zero to the first seed for which the draw returns 7; the ordered test passes
    // this seed and sees a web visit, the side-file test passes the next one.
    std::uint32_t seed = 0;
    while (Main::DrawWebVisitNumber(seed) != 7) {
        ++seed;
    }
    return seed;
}

// Whether the window's custom pointer is the hand rather than the arrow, asked through the
// pointer setting a user's mouse would trigger.
bool customPointerIsHand(Form1& form)
{
    // Saves the pointer setting, switches to the custom pointer to probe it and restores the
    // setting, so probing at every step leaves the window as it was; a bitmap cursor counts as the
    // hand.
    const int setting = form.mousePointer();
    form.setMousePointer(Form1::kCustomPointer);
    const bool hand = form.cursor().shape() == Qt::BitmapCursor;
    form.setMousePointer(setting);
    return hand;
}

// Writes down, in order, every start-up step it can see happen to the main window and the
// splash, with what the window looked like at that moment.
class StepLog : public QObject
{
public:
    // Filtering for the whole application is how the log sees the splash, which it finds only by
    // object name.
    explicit StepLog(Form1& form) : m_form(form) { qApp->installEventFilter(this); }

    void note(const QString& step)
    {
        const bool visible = m_form.isVisible();
        // Any step but shown that finds the window visible gets a suffix, so the list no longer
        // matches the expected one if start-up shows the window early.
        m_steps << step + (visible && step != QStringLiteral("shown") ? QStringLiteral(" (window visible!)")
                                                                      : QString());
        m_handAt << customPointerIsHand(m_form);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_form && event->type() == QEvent::WindowTitleChange) {
            // Taken at the title change, the first step, so the test can check the window was
            // placed before anything else happened.
            m_positionAtTitle = m_form.pos();
            note(QStringLiteral("title"));
        } else if (watched == &m_form && event->type() == QEvent::WindowIconChange &&
                   !m_steps.contains("icon")) {
            // Qt tells the icon once more when it makes the native window at show time.
            note(QStringLiteral("icon"));
        } else if (watched == &m_form && event->type() == QEvent::Show) {
            note(QStringLiteral("shown"));
        } else if (watched->objectName() == QStringLiteral("Splash") && event->type() == QEvent::Show) {
            note(QStringLiteral("splash shown"));
        } else if (watched->objectName() == QStringLiteral("Splash") && event->type() == QEvent::Hide) {
            note(QStringLiteral("splash hidden"));
        }
        // Returns false so every event still reaches its object; the log only watches.
        return false;
    }

    QStringList m_steps;
    QList<bool> m_handAt;
    QPoint m_positionAtTitle;

private:
    Form1& m_form;
};

class LoggingSkinEngine : public RecordingSkinEngine
{
public:
    explicit LoggingSkinEngine(StepLog& log) : m_log(log) {}
    // Only applyWindow adds a step; other engine calls go into the record unlogged, which is how
    // one skin step stands beside six recorded calls.
    void applyWindow(QWidget& window) override
    {
        RecordingSkinEngine::applyWindow(window);
        m_log.note(QStringLiteral("skin"));
    }

private:
    StepLog& m_log;
};

class LoggingUrlLauncher : public RecordingUrlLauncher
{
public:
    explicit LoggingUrlLauncher(StepLog& log) : m_log(log) {}
    void open(const QString& url) override
    {
        RecordingUrlLauncher::open(url);
        m_log.note(QStringLiteral("web visit"));
    }

private:
    StepLog& m_log;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsTheStepsInOrderWhileTheWindowIsHidden();
    void withoutUsableSideFilesStartUpCompletesPlainly_data();
    void withoutUsableSideFilesStartUpCompletesPlainly();
    void closingTheMainWindowEndsTheProgram();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programFolder;
    std::unique_ptr<SettingsStore> m_store;
};

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_programFolder = m_dir->path() + QStringLiteral("/program");
    QDir().mkpath(m_programFolder);
    m_store = std::make_unique<SettingsStore>(m_dir->path() + QStringLiteral("/settings.sqlite"));
}

void TestStartup::cleanup()
{
    // The store goes first so it is gone before the folder holding its file is removed.
    m_store.reset();
    m_dir.reset();
}

void TestStartup::runsTheStepsInOrderWhileTheWindowIsHidden()
{
    // All three side files and a saved company name are provided, so each optional step has work
    // to do.
    QVERIFY(writeFile(m_programFolder + QStringLiteral("/x/o.cjs"), "QGroupBox { color: navy; }"));
    QVERIFY(copyShippedCursor(m_programFolder));
    QVERIFY(writePicture(m_programFolder + QStringLiteral("/Splash/welcome.png")));
    m_store->SaveSetting(kApplicationName, kProductTitle, QStringLiteral("Company Name"),
                         QStringLiteral("Acme"));

    Form1 form(*m_store);
    // Clearing the title makes start-up's title a real change, so Qt sends the WindowTitleChange
    // the log takes as its first step.
    form.setWindowTitle(QString());
    StepLog log(form);
    LoggingSkinEngine skin(log);
    LoggingUrlLauncher launcher(log);
    FakeHoldClock clock;
    QObject::connect(txtProductName(form), &QLineEdit::textChanged, &log,
                     [&] { log.note(QStringLiteral("plan loaded")); });
    int installedChecks = 0;
    // The comma operator counts the installed check and logs it in one expression.
    StartUp startUp(
        form, *m_store, m_programFolder,
        {.launcher = launcher,
         .skinEngine = skin,
         .checkInstalled = [&] { ++installedChecks, log.note(QStringLiteral("installed check")); },
         .holdClock = &clock,
         .webVisitSeed = [] { return seedThatVisits(); }});
    startUp.run();

    const QStringList expected{
        QStringLiteral("title"),        QStringLiteral("icon"),
        QStringLiteral("skin"),         QStringLiteral("web visit"),
        QStringLiteral("splash shown"), QStringLiteral("splash hidden"),
        QStringLiteral("plan loaded"),  QStringLiteral("installed check"),
        QStringLiteral("shown"),
    };
    QCOMPARE(log.m_steps, expected);
    // The hand cursor is loaded after the skin and before the web visit.
    QCOMPARE(log.m_handAt, QList<bool>({false, false, false, true, true, true, true, true, true}));
    // Placed before anything else, on its size as shown (no window manager frames it here):
    // centred, or on a screen too small for it (the offscreen one) wholly inside the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.width() >= form.sizeHint().width() && screen.height() >= form.sizeHint().height()) {
        QCOMPARE(log.m_positionAtTitle, Main::CentredPosition(screen, form.size()));
    } else {
        QVERIFY(screen.contains(QRect(log.m_positionAtTitle, form.size())));
    }
    QCOMPARE(form.windowTitle(), QStringLiteral("Deckwright"));
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(skin.calls().size(), 6);
    QCOMPARE(installedChecks, 1);
    QCOMPARE(txtProductName(form)->text(), QStringLiteral("Acme"));
    const double hold = Main::IsDevelopmentRun() ? Splash::kDevelopmentHold : Splash::kHold;
    // The fake clock advances without waiting; its total must equal the splash hold for this kind
    // of run.
    QCOMPARE(std::chrono::duration<double>(clock.elapsedSinceStart()).count(), hold);
    QVERIFY(startUp.splash() && !startUp.splash()->isVisible());
}

void TestStartup::withoutUsableSideFilesStartUpCompletesPlainly_data()
{
    // Side files that others than their owner could have written are as good as missing.
    QTest::addColumn<QStringList>("openToAll");
    QTest::newRow("no side files") << QStringList{};
    QTest::newRow("side files writable by all")
        << QStringList{"/HAND-M.CUR", "/x/o.cjs", "/Splash/welcome.png"};
    // The cursor file sits directly in the program folder, so it is opened itself while the other
    // two are opened through their folders.
    QTest::newRow("their folders writable by all") << QStringList{"/x", "/Splash", "/HAND-M.CUR"};
    // An empty path names the program folder itself.
    QTest::newRow("program folder writable by all") << QStringList{""};
}

void TestStartup::withoutUsableSideFilesStartUpCompletesPlainly()
{
    QFETCH(QStringList, openToAll);
    // Side files are created only when some are to be opened up, so the first row tests plain
    // absence.
    if (!openToAll.isEmpty()) {
        QVERIFY(writeFile(m_programFolder + QStringLiteral("/x/o.cjs"), "QGroupBox { color: navy; }"));
        QVERIFY(copyShippedCursor(m_programFolder));
        QVERIFY(writePicture(m_programFolder + QStringLiteral("/Splash/welcome.png")));
    }
    for (const QString& entry : openToAll) {
        // chmod ignores the umask, so folders get 0777 and files 0666, writable by group and
        // others.
        QVERIFY(::chmod(QFile::encodeName(m_programFolder + entry).constData(),
                        QFileInfo(m_programFolder + entry).isDir() ? 0777 : 0666) == 0);
    }
    Form1 form(*m_store);
    RecordingSkinEngine skin;
    RecordingUrlLauncher launcher;
    FakeHoldClock clock;
    int installedChecks = 0;
    StartUp startUp(form, *m_store, m_programFolder,
                    {.launcher = launcher,
                     .skinEngine = skin,
                     .checkInstalled = [&] { ++installedChecks; },
                     .holdClock = &clock,
                     .webVisitSeed = [] { return seedThatVisits() + 1; }});
    startUp.run();

    QVERIFY(form.isVisible());
    // No skin, no URL, no hold and no hand pointer: each side file is treated as missing.
    QVERIFY(skin.calls().isEmpty());
    QVERIFY(launcher.opened().isEmpty());
    QCOMPARE(clock.elapsedSinceStart(), HoldClock::Clock::duration::zero());
    QVERIFY(!customPointerIsHand(form));
    QCOMPARE(installedChecks, 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("Deckwright"));
}

void TestStartup::closingTheMainWindowEndsTheProgram()
{
    QVERIFY(writePicture(m_programFolder + QStringLiteral("/Splash/welcome.png")));
    Form1 form(*m_store);
    RecordingSkinEngine skin;
    RecordingUrlLauncher launcher;
    FakeHoldClock clock;
    StartUp startUp(form, *m_store, m_programFolder,
                    {.launcher = launcher, .skinEngine = skin, .holdClock = &clock});
    startUp.run();
    QVERIFY(startUp.splash());

    // The splash is still alive, hidden; it must not keep the program running. Qt decides
    // this only inside the program's event loop, so run one.
    bool timedOut = false;
    QTimer::singleShot(0, &form, [&] { form.close(); });
    // If the loop still runs after five seconds it exits with 1, failing the exec check and
    // setting timedOut instead of hanging.
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        qApp->exit(1);
    });
    // A result of 0 means the loop ended without the watchdog, here once the main window closed.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
}

DECKWRIGHT_GUI_TEST_MAIN(TestStartup)
#include "test_startup.moc"
