// Fault drills against the built program, run as a separate process on a display of its own and
// driven by keystrokes and clicks as a person would: killed while typing, a second start, a
// damaged, read-only or unreachable store.

#include "plan/PlanSections.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopSession.h"

#include <QDir>
#include <QTest>

using namespace deckwright::e2e;

namespace {

const QString kCompanyName = QStringLiteral("Company Name");
const QString kMarketingPlan = QStringLiteral("Marketing Plan");
const QString kFirstStatement4 = QStringLiteral("FirstStatementMkt_4");

// The guidance text the upper strip shows at its start tab, "Communication Strategies".
const QString kGuidanceFirst4 = QStringLiteral("Messaging by audience.\r\nTarget consumer demographics.");

// Where the product-name box lies in the window (Frame1 at 120, 550 twips, the box 240, 300
// inside it, 15 twips a pixel).
constexpr int kProductNameX = 200;
constexpr int kProductNameY = 69;

// What typing a text into a statement box stores: every Return becomes CR LF.
QString stored(const QString& typed)
{
    return QString(typed).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Whether value is what the store held after some whole number of keystrokes of typed.
bool isKeystrokePrefix(const QString& value, const QString& typed)
{
    for (qsizetype length = 0; length <= typed.size(); ++length) {
        if (value == stored(typed.left(length))) {
            return true;
        }
    }
    return false;
}

// What a screen reader hears of the plan sections: each tab list with its tabs, the selected
// one in brackets, then the name of each statement box.
QStringList sectionsHeard(const AccessibleNode& application)
{
    QStringList heard;
    for (const AccessibleNode& window : application.children) {
        heard.append(window.role + QStringLiteral(": ") + window.name);
    }
    for (const AccessibleNode* list : application.findAll(QStringLiteral("page tab list"))) {
        QStringList tabs;
        for (const AccessibleNode& tab : list->children) {
            const QString name = tab.role == QLatin1String("page tab") ? tab.name : tab.role + ' ' + tab.name;
            tabs.append(tab.selected ? '[' + name + ']' : name);
        }
        heard.append(list->name + QStringLiteral(": ") + tabs.join(QStringLiteral(" | ")));
    }
    for (const AccessibleNode* text : application.findAll(QStringLiteral("text"))) {
        if (text->name.startsWith(QLatin1String("Statement"))) {
            heard.append(text->name);
        }
    }
    return heard;
}

// What sectionsHeard should give with the given tab current in each strip.
QStringList sectionsExpected(int firstCurrent, int secondCurrent)
{
    using deckwright::PlanSections;
    using deckwright::PlanStrip;
    QStringList expected;
    QStringList statements;
    for (const auto& [strip, current, name] :
         {std::tuple(PlanStrip::First, firstCurrent, "Plan sections 1 to 8"),
          std::tuple(PlanStrip::Second, secondCurrent, "Plan sections 9 to 16")}) {
        QStringList tabs = PlanSections::captions(strip);
        statements.append(QStringLiteral("Statement: ") + tabs[current]);
        tabs[current] = '[' + tabs[current] + ']';
        expected.append(QLatin1String(name) + QStringLiteral(": ") + tabs.join(QStringLiteral(" | ")));
    }
    return QStringList{QStringLiteral("frame: Deckwright")} + expected + statements;
}

QStringList asideFiles(const QString& storePath)
{
    return QDir(QFileInfo(storePath).absolutePath()).entryList({QStringLiteral("*corrupt*")}, QDir::Files);
}

} // namespace

class TestEditorDrills : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void killedWhileTypingKeepsEveryStoredKeystroke_data();
    void killedWhileTypingKeepsEveryStoredKeystroke();
    void closedRightAfterTypingLosesNothing();
    void secondStartBringsTheFirstWindowForward();
    void smallScreensReachTheLastBox_data();
    void smallScreensReachTheLastBox();
    void commandLineAnswersWithoutAWindow_data();
    void commandLineAnswersWithoutAWindow();
    void damagedStoreIsMovedAsideAndTheUserTold();
    void readOnlyStoreIsNeverOverwritten();
    void unreachableStoreFolderWritesNothing();
    void unusualTextSurvivesLoadingAndEditing_data();
    void unusualTextSurvivesLoadingAndEditing();
    void screenReaderHearsTheSections();

private:
    // Starts the program in home, on this test's display; empty when its window never showed.
    std::unique_ptr<ProgramProcess> start(const FreshHome& home, std::optional<WindowInfo>* window);

    std::unique_ptr<PrivateDisplay> m_display;
    std::unique_ptr<Desktop> m_desktop;
};

void TestEditorDrills::init()
{
    const QString missing = missingDesktopTool();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    }
    if (!QFileInfo::exists(programPath())) {
        QSKIP("the program has not been built");
    }
    if (!m_display) {
        m_display = std::make_unique<PrivateDisplay>();
        if (m_display->name().isEmpty()) {
            QSKIP("no virtual display could be started");
        }
        m_desktop = std::make_unique<Desktop>(m_display->name());
    }
}

std::unique_ptr<ProgramProcess> TestEditorDrills::start(const FreshHome& home,
                                                        std::optional<WindowInfo>* window)
{
    auto program = std::make_unique<ProgramProcess>(programPath(), home.environment(m_display->name()));
    *window = m_desktop->waitForMainWindow(program->pid());
    if (!*window) {
        // What did show instead, for the failure message.
        for (const WindowInfo& other : m_desktop->visibleWindows(program->pid())) {
            qWarning() << "window" << other.name << other.type << other.geometry;
        }
        qWarning() << "program output:" << program->output();
    }
    return program;
}

void TestEditorDrills::killedWhileTypingKeepsEveryStoredKeystroke_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("keysToBox");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");

    // The product-name box has the focus when the window first shows.
    QTest::newRow("product name") << kCompanyName << QStringList() << QString()
                                  << QStringLiteral(
                                         "Kestrel Outdoor Gear, spring range for hikers and climbers");
    // Two Tabs lead to the upper statement box; typed lines go after the guidance text.
    QTest::newRow("statement lines")
        << kFirstStatement4
        << QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+End")}
        << kGuidanceFirst4 << QStringLiteral("\nHikers aged 25 to 40\nClimbing clubs\n\nRetail staff");
}

void TestEditorDrills::killedWhileTypingKeepsEveryStoredKeystroke()
{
    QFETCH(QString, key);
    QFETCH(QStringList, keysToBox);
    QFETCH(QString, before);
    QFETCH(QString, typed);

    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    std::optional<WindowInfo> window;
    auto program = start(home, &window);
    QVERIFY2(window, "the main window did not show");
    QVERIFY(m_desktop->focus(window->id));
    if (!keysToBox.isEmpty()) {
        QVERIFY(m_desktop->key(keysToBox));
    }

    // The first keystroke is waited for, so the timed typing below starts in the right box.
    QVERIFY(m_desktop->type(typed.left(1)));
    QVERIFY2(StoreFile::waitFor(
                 home.storePath(), key,
                 [&](const std::optional<QString>& value) { return value == before + stored(typed.left(1)); },
                 10000),
             "the first keystroke was not stored");

    auto typing = m_desktop->startTyping(typed.mid(1), 30);
    // Killed somewhere in the middle of the typing, while keystrokes are being stored.
    QVERIFY(StoreFile::waitFor(
        home.storePath(), key,
        [&](const std::optional<QString>& value) {
            return value && value->size() >= before.size() + typed.size() / 2;
        },
        20000));
    program->kill();
    typing->waitForFinished(30000);

    QCOMPARE(StoreFile::integrity(home.storePath()), QStringLiteral("ok"));
    const QString afterKill = StoreFile::value(home.storePath(), key).value_or(QStringLiteral("<missing>"));
    QVERIFY2(afterKill.startsWith(before) && isKeystrokePrefix(afterKill.mid(before.size()), typed),
             qPrintable(QStringLiteral("stored after the kill: \"%1\"").arg(afterKill)));
    QVERIFY(afterKill.size() < before.size() + stored(typed).size());

    // The next start loads that state without complaint, and the box shows exactly it: a key
    // typed at its end lands right after it.
    program = start(home, &window);
    QVERIFY2(window, "the main window did not show after the kill");
    QVERIFY(asideFiles(home.storePath()).isEmpty());
    QCOMPARE(StoreFile::value(home.storePath(), key), afterKill);
    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->key(keysToBox.isEmpty() ? QStringList{QStringLiteral("End")} : keysToBox));
    QVERIFY(m_desktop->type(QStringLiteral("!")));
    QVERIFY2(StoreFile::waitFor(
                 home.storePath(), key,
                 [&](const std::optional<QString>& value) { return value == afterKill + "!"; }, 10000),
             qPrintable(StoreFile::value(home.storePath(), key).value_or(QString())));
    QVERIFY(m_desktop->visibleWindows(program->pid()).size() == 1);
}

void TestEditorDrills::closedRightAfterTypingLosesNothing()
{
    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    std::optional<WindowInfo> window;
    auto program = start(home, &window);
    QVERIFY(window);
    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
    const QString typed = QStringLiteral("Written\nand closed at once");
    QVERIFY(m_desktop->type(typed, 5));
    QVERIFY(m_desktop->closeWindow(window->id));

    // Closing ends the program at once and cleanly, with the last keystroke stored.
    QVERIFY(program->waitForExit(10000));
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(StoreFile::value(home.storePath(), kFirstStatement4), stored(typed));
    QCOMPARE(StoreFile::integrity(home.storePath()), QStringLiteral("ok"));
}

void TestEditorDrills::secondStartBringsTheFirstWindowForward()
{
    // Under a window manager, which decides itself whether a program may take the keyboard.
    const PrivateWindowManager windowManager(m_display->name(), 0);
    if (!windowManager.isRunning()) {
        QSKIP("openbox is not installed or did not start: no window manager for the drill");
    }
    const auto activeWindow = [&] {
        return m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    };
    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    std::optional<WindowInfo> windowA;
    auto programA = start(home, &windowA);
    QVERIFY(windowA);
    QVERIFY(m_desktop->focus(windowA->id));
    QVERIFY(m_desktop->type(QStringLiteral("Alpha")));
    QVERIFY(StoreFile::waitFor(
        home.storePath(), kCompanyName, [](const auto& value) { return value == QStringLiteral("Alpha"); },
        10000));

    // Another window takes the keyboard: another store of the same session, so a window of its
    // own, not handed over; the next start must give the keyboard back to the first window.
    FreshHome otherHome;
    QVERIFY(StoreFile::write(otherHome.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    QProcessEnvironment sameSession = otherHome.environment(m_display->name());
    sameSession.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    ProgramProcess otherProgram(programPath(), sameSession);
    const std::optional<WindowInfo> otherWindow = m_desktop->waitForMainWindow(otherProgram.pid());
    QVERIFY(otherWindow);
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), otherWindow->id});
    QVERIFY(waitUntil([&] { return activeWindow() == otherWindow->id; }, 10000));
    for (int start = 1; start <= 2; ++start) {
        ProgramProcess programB(programPath(), home.environment(m_display->name()));
        QVERIFY(programB.waitForExit(20000));
        QCOMPARE(programB.exitCode(), 0);
        QCOMPARE(
            programB.output(),
            QStringLiteral("Deckwright is already open for this plan; its window was brought forward.\n"));
        QVERIFY(m_desktop->visibleWindows(programB.pid()).isEmpty());
    }
    QCOMPARE(m_desktop->visibleWindows(programA->pid()).size(), 1);
    QVERIFY2(waitUntil([&] { return activeWindow() == windowA->id; }, 10000), qPrintable(activeWindow()));
    // The caret is where it was: what is typed now goes on after "Alpha" and replaces nothing.
    QVERIFY(m_desktop->type(QStringLiteral(" and more")));
    StoreFile::waitFor(
        home.storePath(), kCompanyName,
        [](const auto& value) { return value == QStringLiteral("Alpha and more"); }, 10000);
    QCOMPARE(StoreFile::value(home.storePath(), kCompanyName), QStringLiteral("Alpha and more"));
    // Ctrl+Q ends a copy as its close box does, and the other store's window stays.
    QVERIFY(m_desktop->key({QStringLiteral("ctrl+q")}));
    QVERIFY(programA->waitForExit(10000));
    QCOMPARE(programA->exitCode(), 0);
    QCOMPARE(m_desktop->visibleWindows(otherProgram.pid()).size(), 1);
    QCOMPARE(StoreFile::integrity(home.storePath()), QStringLiteral("ok"));
}

void TestEditorDrills::smallScreensReachTheLastBox_data()
{
    // Screen sizes in screen pixels; the task bar is kept free by the window manager.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("taskBar");
    QTest::addColumn<bool>("fits");
    QTest::newRow("1920x1080 at scale 1.5") << 1920 << 1080 << QStringLiteral("1.5") << 48 << false;
    QTest::newRow("1920x1080 at scale 1.25: as designed")
        << 1920 << 1080 << QStringLiteral("1.25") << 48 << true;
    QTest::newRow("2560x1440 at scale 2") << 2560 << 1440 << QStringLiteral("2") << 48 << false;
    QTest::newRow("1366x768 with a task bar") << 1366 << 768 << QStringLiteral("1") << 40 << false;
    QTest::newRow("1280x1024: as designed") << 1280 << 1024 << QStringLiteral("1") << 40 << true;
}

void TestEditorDrills::smallScreensReachTheLastBox()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, scale);
    QFETCH(int, taskBar);
    QFETCH(bool, fits);
    PrivateDisplay display(width, height);
    QVERIFY(!display.name().isEmpty());
    const PrivateWindowManager windowManager(display.name(), taskBar);
    if (!windowManager.isRunning()) {
        QSKIP("openbox is not installed or did not start: no window manager for the drill");
    }
    const Desktop desktop(display.name());
    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    QProcessEnvironment environment = home.environment(display.name());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    ProgramProcess program(programPath(), environment);
    const auto window = desktop.waitForWindow(
        program.pid(),
        [](const WindowInfo& shown) {
            return shown.name == QLatin1String("Deckwright") && shown.type != QLatin1String("DIALOG");
        },
        30000);
    QVERIFY(window);
    // The whole window, title bar included, ends up above the task bar; where it fits it keeps
    // its designed size.
    const QRect available(0, 0, width, height - taskBar);
    QRect outer;
    QSize inside;
    const bool placed = waitUntil(
        [&] {
            const auto now = desktop.waitForWindow(
                program.pid(), [&](const WindowInfo& shown) { return shown.id == window->id; }, 1000);
            const QMargins frame = desktop.frameExtents(window->id);
            if (!now || frame.top() <= 0) {
                return false;
            }
            outer = now->geometry.marginsAdded(frame);
            inside = now->geometry.size();
            return available.contains(outer);
        },
        10000, 200);
    QVERIFY2(placed, qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(outer.x())
                                    .arg(outer.y())
                                    .arg(outer.width())
                                    .arg(outer.height())));
    qInfo("window with its frame at %d,%d, %dx%d; inside %dx%d", outer.x(), outer.y(), outer.width(),
          outer.height(), inside.width(), inside.height());
    QCOMPARE(inside == (QSizeF(848, 750) * scale.toDouble()).toSize(), fits);
    // By keyboard alone to the last statement box, which scrolls into view and takes text.
    QVERIFY(desktop.focus(window->id));
    QVERIFY(desktop.key(
        {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+Home")}));
    QVERIFY(desktop.type(QStringLiteral("Reached ")));
    QVERIFY(StoreFile::waitFor(
        home.storePath(), QStringLiteral("SecondStatementMkt_0"),
        [](const auto& value) { return value && value->startsWith(QStringLiteral("Reached ")); }, 10000));
    desktop.keepScreenshot(QStringLiteral("small-screen-%1x%2-scale-%3").arg(width).arg(height).arg(scale));
    program.terminate();
}

void TestEditorDrills::commandLineAnswersWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("Usage: deckwright");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("Deckwright ");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2
                                    << QStringLiteral("Unknown option 'bogus'");
}

void TestEditorDrills::commandLineAnswersWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    FreshHome home;
    // Also while the editor is open: the answer never hands over to it.
    std::optional<WindowInfo> window;
    auto editor = start(home, &window);
    QVERIFY(window);
    ProgramProcess program(programPath(), home.environment(m_display->name()), arguments);
    QVERIFY(program.waitForExit(20000));
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(program.output().contains(output), qPrintable(program.output()));
    QVERIFY(m_desktop->visibleWindows(program.pid()).isEmpty());
    QCOMPARE(m_desktop->visibleWindows(editor->pid()).size(), 1);
    editor->terminate();
}

void TestEditorDrills::damagedStoreIsMovedAsideAndTheUserTold()
{
    FreshHome home;
    QByteArray damaged("SQLite format 3");
    damaged.append(char(0));
    for (int i = 0; damaged.size() < 40000; ++i) {
        damaged.append(char((i * 7919) % 251));
    }
    QVERIFY(writeFile(home.storePath(), damaged));

    ProgramProcess program(programPath(), home.environment(m_display->name()));
    const std::optional<WindowInfo> box =
        m_desktop->waitForMessageBox(program.pid(), QStringLiteral("Deckwright"));
    QVERIFY2(box, "the user was not told about the damaged store");
    m_desktop->keepScreenshot(QStringLiteral("drill-damaged-store"));
    // The main window waits for the answer.
    QVERIFY(!m_desktop->waitForMainWindow(program.pid(), 500));
    QVERIFY(m_desktop->focus(box->id));
    QVERIFY(m_desktop->key({QStringLiteral("Return")}));
    const std::optional<WindowInfo> window = m_desktop->waitForMainWindow(program.pid());
    QVERIFY2(window, "the main window did not show after the message");

    const QStringList aside = asideFiles(home.storePath());
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(QFileInfo(home.storePath()).absolutePath() + QLatin1Char('/') + aside.first()),
             damaged);

    // The new, empty store takes the user's typing.
    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->type(QStringLiteral("Fresh start")));
    QVERIFY(StoreFile::waitFor(
        home.storePath(), kCompanyName,
        [](const std::optional<QString>& value) { return value == QStringLiteral("Fresh start"); }, 10000));
    QCOMPARE(StoreFile::integrity(home.storePath()), QStringLiteral("ok"));
}

void TestEditorDrills::readOnlyStoreIsNeverOverwritten()
{
    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    QVERIFY(StoreFile::write(home.storePath(), kCompanyName, QStringLiteral("Keep me")));
    QVERIFY(StoreFile::write(home.storePath(), kFirstStatement4, QStringLiteral("Stored lines")));
    const QByteArray before = readFile(home.storePath());
    WriteBlock block(home.storePath());
    if (!block.active()) {
        QSKIP("cannot make a file read-only here");
    }

    ProgramProcess program(programPath(), home.environment(m_display->name()));
    // Loading writes back what it read, which fails; the user is told once, before the window shows.
    std::optional<WindowInfo> box =
        m_desktop->waitForMessageBox(program.pid(), QStringLiteral("Deckwright"), 15000);
    if (box) {
        m_desktop->keepScreenshot(QStringLiteral("drill-read-only-store"));
        QVERIFY(m_desktop->focus(box->id));
        QVERIFY(m_desktop->key({QStringLiteral("Return")}));
    }
    const std::optional<WindowInfo> window = m_desktop->waitForMainWindow(program.pid());
    QVERIFY2(window, "the main window did not show");

    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->type(QStringLiteral("Lost")));
    // A failure told once is not told at every keystroke.
    QVERIFY(!m_desktop->waitForMessageBox(program.pid(), QString(), 1000));
    QCOMPARE(readFile(home.storePath()), before);
    QVERIFY(asideFiles(home.storePath()).isEmpty());
    QCOMPARE(StoreFile::value(home.storePath(), kCompanyName), QStringLiteral("Keep me"));

    // Writable again: the next keystroke stores the whole box.
    block.lift();
    QVERIFY(m_desktop->type(QStringLiteral("!")));
    QVERIFY2(StoreFile::waitFor(
                 home.storePath(), kCompanyName,
                 [](const std::optional<QString>& value) { return value == QStringLiteral("Lost!"); }, 10000),
             qPrintable(StoreFile::value(home.storePath(), kCompanyName).value_or(QString())));
    QCOMPARE(StoreFile::value(home.storePath(), kFirstStatement4), QStringLiteral("Stored lines"));
    QCOMPARE(StoreFile::integrity(home.storePath()), QStringLiteral("ok"));
}

void TestEditorDrills::unreachableStoreFolderWritesNothing()
{
    FreshHome home;
    // The store's folder cannot be made: a file stands where it belongs.
    const QString blocker = home.configHome() + QStringLiteral("/Orvessa");
    QVERIFY(writeFile(blocker, "not a folder"));

    ProgramProcess program(programPath(), home.environment(m_display->name()));
    const std::optional<WindowInfo> box =
        m_desktop->waitForMessageBox(program.pid(), QStringLiteral("Deckwright"));
    QVERIFY2(box, "the user was not told that the plan could not be read");
    m_desktop->keepScreenshot(QStringLiteral("drill-unreachable-store"));
    QVERIFY(m_desktop->focus(box->id));
    QVERIFY(m_desktop->key({QStringLiteral("Return")}));
    const std::optional<WindowInfo> window = m_desktop->waitForMainWindow(program.pid());
    QVERIFY2(window, "the main window did not show");

    // The boxes are locked: typing changes nothing anywhere.
    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->type(QStringLiteral("typed into a locked box")));
    QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    QCOMPARE(QDir(home.configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Orvessa")});

    // Once the way is clear, a click into the box reads the plan again and typing is stored.
    QVERIFY(QFile::remove(blocker));
    QVERIFY(m_desktop->click(window->id, kProductNameX, kProductNameY));
    QVERIFY(m_desktop->type(QStringLiteral("Back")));
    QVERIFY2(
        StoreFile::waitFor(
            home.storePath(), kCompanyName,
            [](const std::optional<QString>& value) { return value == QStringLiteral("Back"); }, 10000),
        qPrintable(StoreFile::value(home.storePath(), kCompanyName).value_or(QStringLiteral("<missing>"))));
    QCOMPARE(m_desktop->visibleWindows(program.pid()).size(), 1);
}

void TestEditorDrills::unusualTextSurvivesLoadingAndEditing_data()
{
    QTest::addColumn<QString>("value");

    QStringList lines;
    for (int i = 0; i < 10000; ++i) {
        lines.append(QStringLiteral("Line %1 of a long statement").arg(i));
    }
    QTest::newRow("10,000 lines") << lines.join(QStringLiteral("\r\n"));
    const QString row64 =
        QStringLiteral("Sixty-four characters of plain text make one row of this text.").leftJustified(64);
    QTest::newRow("1 MB") << QStringList(16384, row64).join(QStringLiteral("\r\n")).left(1 << 20);
    QTest::newRow("lines of 10,000 characters")
        << QStringList(5, QString(10000, QLatin1Char('w'))).join(QStringLiteral("\r\n"));
    QTest::newRow("tabs") << QStringLiteral("\tindented\r\n\t\ttwice\tand inside\t");
    QString controls;
    for (char16_t c = 1; c < 32; ++c) {
        if (c != u'\r' && c != u'\n') {
            controls += QChar(c);
        }
    }
    QTest::newRow("control characters") << controls + QChar(0x7f) + QStringLiteral(" end");
    QTest::newRow("emoji") << QStringLiteral(
        "Launch \U0001F680 for families \U0001F469\u200D\U0001F469\u200D\U0001F467 "
        "\u00e9\u0301 flags \U0001F1EB\U0001F1F7");
    QTest::newRow("right to left") << QStringLiteral(
        "\u05E9\u05DC\u05D5\u05DD 2025 \u0645\u0631\u062D\u0628\u0627 "
        "mixed \u202Ereversed\u202C end");
}

void TestEditorDrills::unusualTextSurvivesLoadingAndEditing()
{
    QFETCH(QString, value);
    const QStringList keys{kCompanyName, kMarketingPlan, kFirstStatement4,
                           QStringLiteral("SecondStatementMkt_0")};

    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    for (const QString& key : keys) {
        QVERIFY(StoreFile::write(home.storePath(), key, value));
    }
    std::optional<WindowInfo> window;
    auto program = start(home, &window);
    QVERIFY2(window, "the main window did not show");

    // Loading writes back what each box shows; that must be exactly what was stored.
    for (const QString& key : keys) {
        const QString after = StoreFile::value(home.storePath(), key).value_or(QStringLiteral("<missing>"));
        QVERIFY2(
            after == value,
            qPrintable(QStringLiteral("%1 changed by loading: %2 characters, first difference at %3")
                           .arg(key)
                           .arg(after.size())
                           .arg(std::mismatch(after.begin(), after.end(), value.begin(), value.end()).first -
                                after.begin())));
    }

    // A key typed at the end of each box lands after exactly the stored text.
    QVERIFY(m_desktop->focus(window->id));
    const QList<QStringList> keysToEnd{{QStringLiteral("End")},
                                       {QStringLiteral("Tab"), QStringLiteral("End")},
                                       {QStringLiteral("Tab"), QStringLiteral("ctrl+End")},
                                       {QStringLiteral("Tab"), QStringLiteral("ctrl+End")}};
    for (int i = 0; i < keys.size(); ++i) {
        QVERIFY(m_desktop->key(keysToEnd[i]));
        QVERIFY(m_desktop->type(QStringLiteral("Z")));
        QVERIFY2(StoreFile::waitFor(
                     home.storePath(), keys[i],
                     [&](const std::optional<QString>& stored) { return stored == value + QLatin1Char('Z'); },
                     30000),
                 qPrintable(keys[i]));
    }
    QCOMPARE(m_desktop->visibleWindows(program->pid()).size(), 1);
}

void TestEditorDrills::screenReaderHearsTheSections()
{
    AccessibilityBus bus;
    if (!bus.problem().isEmpty()) {
        QSKIP(qPrintable(bus.problem()));
    }
    FreshHome home;
    QVERIFY(StoreFile::write(home.storePath(), QStringLiteral("ShowAgain"), QStringLiteral("1")));
    QProcessEnvironment environment = home.environment(m_display->name());
    bus.addTo(environment);
    ProgramProcess program(programPath(), environment);
    const std::optional<WindowInfo> window = m_desktop->waitForMainWindow(program.pid());
    QVERIFY2(window, "the main window did not show");

    // Read over AT-SPI, as a reader would, until it says what is expected or time runs out.
    const auto hear = [&](const QStringList& expected) {
        QStringList heard;
        waitUntil(
            [&] {
                const std::optional<AccessibleNode> application = bus.application(program.pid());
                heard = application ? sectionsHeard(*application) : QStringList();
                return heard == expected;
            },
            10000, 200);
        return heard;
    };
    // The window opens on the fifth section of the upper strip and the first of the lower one.
    QStringList expected = sectionsExpected(4, 0);
    QCOMPARE(hear(expected), expected);

    // Ctrl+Tab in the upper statement box moves to the next section, and the reader hears it:
    // the selected tab and the box's name follow. Ctrl+PgUp in the lower box wraps to its last.
    QVERIFY(m_desktop->focus(window->id));
    QVERIFY(m_desktop->key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+Tab")}));
    expected = sectionsExpected(5, 0);
    QCOMPARE(hear(expected), expected);
    QVERIFY(m_desktop->key({QStringLiteral("Tab"), QStringLiteral("ctrl+Prior")}));
    expected = sectionsExpected(5, 7);
    QCOMPARE(hear(expected), expected);
    program.terminate();
}

QTEST_GUILESS_MAIN(TestEditorDrills)
#include "test_editor_drills.moc"
