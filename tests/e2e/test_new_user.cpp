// The installed program as a new user meets it: a fresh home folder, typing into every kind of
// box, a restart, the Generate command with the office it starts, the warning on a second click,
// and closing. Runs on a display of its own; pictures of each stage can be kept (see
// Desktop::keepScreenshot).

#include "generator/libreoffice/OfficeConnection.h"
#include "plan/PlanSections.h"
#include "support/DesktopSession.h"
#include "support/TestOffice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <unistd.h>

using namespace deckwright;
using namespace deckwright::e2e;
using deckwright::test::placedParagraphs;
using deckwright::test::placedStatement;
using deckwright::test::TestOffice;
using deckwright::test::texts;

namespace {

const QString kOfficeProgramFolder = QStringLiteral("/usr/lib/libreoffice/program");

// The product and plan as the user types them; Returns separate the lines of a statement.
const QString kProductName = QStringLiteral("Lumen Hub");
const QString kPlanTitle = QStringLiteral("Go-to-market plan 2026");
const QString kMarketSummary = QStringLiteral("Smart home hubs grew 18% last year\n- Three platforms lead\n"
                                              "- Prices fell 12%\nBuyers want local control");
const QString kPricing = QStringLiteral("Pricing\n- Launch at 129 EUR\n  - Bundle with two sensors\n"
                                        "- Compare to similar products");

QString stored(const QString& typed)
{
    return QString(typed).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Where the window's controls are, in its own coordinates (twips / 15). The two strips lay out
// their tabs in two rows of equal tabs; the row holding the current tab is drawn next to the page.
struct StripLayout
{
    int top;
    int tabsPerRow;
};
constexpr StripLayout kUpperStrip{159, 4};
constexpr StripLayout kLowerStrip{456, 5};
constexpr int kStripLeft = 8;
constexpr int kStripWidth = 832;
constexpr int kTabHeight = 20;
constexpr QPoint kGenerateButton{424, 20};

QPoint tabPoint(const StripLayout& strip, int index, int current)
{
    const double width = double(kStripWidth) / strip.tabsPerRow;
    const int column = index % strip.tabsPerRow;
    const bool nextToPage = index / strip.tabsPerRow == current / strip.tabsPerRow;
    return QPoint(kStripLeft + int(width * column + width / 2),
                  strip.top + (nextToPage ? kTabHeight : 0) + kTabHeight / 2);
}

// Whether an office listens on the pipe, without touching it further.
bool officeListensOn(const QString& pipe)
{
    try {
        libreoffice::connectToOffice(pipe, kOfficeProgramFolder);
        return true;
    } catch (...) {
        return false;
    }
}

// Ends, when the test ends however it ends, every process that runs with the test's home
// folder: the offices the program started for it. Nothing else has that home.
class HomeSweeper
{
public:
    explicit HomeSweeper(QString home) : m_needle(QStringLiteral("HOME=") + home + QLatin1Char('\0')) {}
    ~HomeSweeper()
    {
        for (const qint64 pid : processesMentioning(m_needle, true)) {
            endProcess(pid);
        }
    }
    QList<qint64> processes() const { return processesMentioning(m_needle, true); }

private:
    QString m_needle;
};

// What one new user's day holds, from the installation to the last window closed; the stages
// below leave in it what the next stage needs. Members end in the reverse order: the office
// looks, the program, the offices it started, then the display.
struct Day
{
    QTemporaryDir work;
    QString program;
    PrivateDisplay display{1600, 1200};
    Desktop desktop{display.name()};
    // Each stage is timed: a failure on a slower machine then shows where the time went.
    QElapsedTimer clock;
    QProcessEnvironment environment;
    QString store;
    QString workingCopy;
    QString pipe = QStringLiteral("deckwright_%1").arg(::getuid());
    std::unique_ptr<HomeSweeper> sweeper;
    std::unique_ptr<ProgramProcess> running;
    std::optional<WindowInfo> window;
    TestOffice office;
    QString lastLookFailure;

    void stage(const QString& name)
    {
        qInfo("%6.1f s: %s", double(clock.elapsed()) / 1000, qPrintable(name));
        desktop.keepScreenshot(name);
    }
    bool storedAs(const QString& key, const QString& value)
    {
        return StoreFile::waitFor(
            store, key, [&](const std::optional<QString>& v) { return v == value; }, 10000);
    }
    bool messageShown() { return desktop.waitForMessageBox(running->pid(), QString(), 0).has_value(); }
    // Each run's result is a new untitled presentation: "Untitled N - LibreOffice Impress".
    int presentationWindowsShown()
    {
        static const QRegularExpression windowName(QStringLiteral("^Untitled \\d+ .*Impress"));
        int shown = 0;
        for (const qint64 pid : sweeper->processes()) {
            for (const WindowInfo& shownWindow : desktop.visibleWindows(pid)) {
                shown += windowName.match(shownWindow.name).hasMatch() ? 1 : 0;
            }
        }
        return shown;
    }
    // Whether the run into the window-th presentation has placed its last section.
    bool finished(int windowIndex)
    {
        try {
            // Placing Pricing shows slide 12; only the run's last step goes back to slide 1. The
            // slide is asked first: it is a cheap question, and while the run fills the sections
            // its answer spares the office reading a shape's text to a second caller.
            return office.windowCount(TestOffice::kUntitled) > windowIndex &&
                   office.currentSlide(TestOffice::kUntitled, windowIndex) == 1 &&
                   placedParagraphs(office.paragraphs(TestOffice::kUntitled, 12,
                                                      QStringLiteral("Rectangle 3"), windowIndex)) ==
                       placedStatement(stored(kPricing));
        } catch (const std::exception& error) {
            // A look can fail while the run changes what is looked at; a connection that broke is
            // made anew, so that one lost connection of the test's own cannot fail the drill.
            lastLookFailure = QString::fromUtf8(error.what());
            office.attach(pipe);
            return false;
        }
    }
    // A run that stops at a message would wait for an answer forever: say what it showed.
    QString describeRun(const char* what)
    {
        QString state = QString::fromLatin1(what);
        try {
            const int windows = office.windowCount(TestOffice::kUntitled);
            state += QStringLiteral("; presentation windows: %1").arg(windows);
            for (int i = 0; i < windows; ++i) {
                state += QStringLiteral("; window %1 shows slide %2")
                             .arg(i)
                             .arg(office.currentSlide(TestOffice::kUntitled, i));
            }
        } catch (const std::exception& error) {
            state += QStringLiteral("; the office did not answer: ") + QString::fromUtf8(error.what());
        }
        for (const WindowInfo& shown : desktop.visibleWindows(running->pid())) {
            state += QStringLiteral("; program window \"%1\" (%2)").arg(shown.name, shown.type);
        }
        if (!lastLookFailure.isEmpty()) {
            state += QStringLiteral("; the last look failed with: ") + lastLookFailure;
        }
        return state + QStringLiteral("; program output: ") + running->output();
    }
};

} // namespace

class TestNewUser : public QObject
{
    Q_OBJECT

private slots:
    void writesAPlanRestartsAndGeneratesIt();

private:
    // The stages of the day, in order.
    void installAsAUserWould(Day& day);
    void firstStartAsANewUser(Day& day);
    void writeThePlan(Day& day);
    void closeAndStartAgain(Day& day);
    void generateWithTheOfficeItStarts(Day& day);
    void checkTheSlides(Day& day);
    void warnedThenGenerateAgain(Day& day);
    void closeLeavingTheOfficeOpen(Day& day);

    bool clickTab(const WindowInfo& window, const StripLayout& strip, int index, int& current);
    bool answerMessageBox(qint64 pid, const QStringList& keys, const QString& shot);
};

bool TestNewUser::clickTab(const WindowInfo& window, const StripLayout& strip, int index, int& current)
{
    const QPoint at = tabPoint(strip, index, current);
    current = index;
    return Desktop(qEnvironmentVariable("DISPLAY")).click(window.id, at.x(), at.y());
}

void TestNewUser::writesAPlanRestartsAndGeneratesIt()
{
    const QString missing = missingDesktopTool();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    }
    // The program reaches its office on a pipe named after the user; an office already there
    // may be a person's own, which this test must not drive or end.
    if (officeListensOn(QStringLiteral("deckwright_%1").arg(::getuid()))) {
        QSKIP("an office already listens on the program's pipe");
    }
    std::signal(SIGPIPE, SIG_IGN);

    Day day;
    for (const auto stage :
         {&TestNewUser::installAsAUserWould, &TestNewUser::firstStartAsANewUser, &TestNewUser::writeThePlan,
          &TestNewUser::closeAndStartAgain, &TestNewUser::generateWithTheOfficeItStarts,
          &TestNewUser::checkTheSlides, &TestNewUser::warnedThenGenerateAgain,
          &TestNewUser::closeLeavingTheOfficeOpen}) {
        (this->*stage)(day);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void TestNewUser::installAsAUserWould(Day& day)
{
    const QString prefix = day.work.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(DECKWRIGHT_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(DECKWRIGHT_BUILD_DIR),
                   QStringLiteral("--prefix"), prefix});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    day.program = prefix + QStringLiteral("/bin/deckwright");
    QVERIFY(!day.display.name().isEmpty());
    qputenv("DISPLAY", day.display.name().toLatin1());
    day.clock.start();
}

// A new user: a home folder of its own and nothing else set; the temporary folder is the
// system's, kept private through TMPDIR. The first start shows empty boxes, the two start tabs'
// guidance already stored, and no message.
void TestNewUser::firstStartAsANewUser(Day& day)
{
    const QString home = day.work.filePath(QStringLiteral("home"));
    const QString runtime = day.work.filePath(QStringLiteral("runtime"));
    const QString temp = day.work.filePath(QStringLiteral("tmp"));
    for (const QString& folder : {home, runtime, temp}) {
        QVERIFY(QDir().mkpath(folder));
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    day.environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TEMP", "XAUTHORITY",
                             "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER"}) {
        day.environment.remove(QLatin1String(name));
    }
    day.environment.insert(QStringLiteral("HOME"), home);
    day.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    day.environment.insert(QStringLiteral("TMPDIR"), temp);
    day.environment.insert(QStringLiteral("DISPLAY"), day.display.name());
    day.store = home + QStringLiteral("/.config/Orvessa/settings.sqlite");
    day.workingCopy = temp + QStringLiteral("/deckwright-%1/marketing_plan_temp.pptx").arg(::geteuid());
    day.sweeper = std::make_unique<HomeSweeper>(home);

    day.running = std::make_unique<ProgramProcess>(day.program, day.environment);
    day.window = day.desktop.waitForMainWindow(day.running->pid(), 60000);
    QVERIFY2(day.window, qPrintable(day.running->output()));
    day.stage(QStringLiteral("1-first-start"));
    QCOMPARE(day.desktop.visibleWindows(day.running->pid()).size(), 1);
    QCOMPARE(StoreFile::value(day.store, QStringLiteral("FirstStatementMkt_4")),
             PlanSections::guidanceText(PlanStrip::First, 4));
    QCOMPARE(StoreFile::value(day.store, QStringLiteral("SecondStatementMkt_0")),
             PlanSections::guidanceText(PlanStrip::Second, 0));
    QVERIFY(!StoreFile::value(day.store, QStringLiteral("Company Name")));
}

// Typing: product name, plan title, and statements on tabs of both strips.
void TestNewUser::writeThePlan(Day& day)
{
    Desktop& desktop = day.desktop;
    QVERIFY(desktop.focus(day.window->id));
    QVERIFY(desktop.type(kProductName));
    QVERIFY(desktop.key({QStringLiteral("Tab")}));
    QVERIFY(desktop.type(kPlanTitle));
    int upper = 4;
    int lower = 0;
    QVERIFY(clickTab(*day.window, kUpperStrip, 2, upper)); // only looked at: its guidance is stored
    QVERIFY(clickTab(*day.window, kUpperStrip, 0, upper));
    QVERIFY(desktop.key({QStringLiteral("ctrl+a")}));
    QVERIFY(desktop.type(kMarketSummary, 5));
    QVERIFY(clickTab(*day.window, kLowerStrip, 2, lower));
    QVERIFY(desktop.key({QStringLiteral("ctrl+a")}));
    QVERIFY(desktop.type(kPricing, 5));
    QVERIFY(day.storedAs(QStringLiteral("Company Name"), kProductName));
    QVERIFY(day.storedAs(QStringLiteral("Marketing Plan"), kPlanTitle));
    QVERIFY(day.storedAs(PlanSections::key(PlanStrip::First, 0), stored(kMarketSummary)));
    QVERIFY(day.storedAs(PlanSections::key(PlanStrip::Second, 2), stored(kPricing)));
    QCOMPARE(StoreFile::value(day.store, PlanSections::key(PlanStrip::First, 2)),
             PlanSections::guidanceText(PlanStrip::First, 2));
    day.stage(QStringLiteral("2-plan-written"));
}

// Closed with the window's close box, the program ends at once and saves nothing more; started
// again, everything is back.
void TestNewUser::closeAndStartAgain(Day& day)
{
    QVERIFY(day.desktop.closeWindow(day.window->id));
    QVERIFY(day.running->waitForExit(10000));
    QCOMPARE(day.running->exitCode(), 0);

    day.running = std::make_unique<ProgramProcess>(day.program, day.environment);
    day.window = day.desktop.waitForMainWindow(day.running->pid(), 60000);
    QVERIFY2(day.window, qPrintable(day.running->output()));
    int upper = 4;
    int lower = 0;
    QVERIFY(clickTab(*day.window, kUpperStrip, 0, upper));
    QVERIFY(clickTab(*day.window, kLowerStrip, 2, lower));
    day.stage(QStringLiteral("3-restarted"));
    QCOMPARE(StoreFile::value(day.store, PlanSections::key(PlanStrip::First, 0)), stored(kMarketSummary));
    QCOMPARE(StoreFile::value(day.store, PlanSections::key(PlanStrip::Second, 2)), stored(kPricing));
    // The product-name box holds exactly what was stored: a key typed at its end lands after it.
    QVERIFY(day.desktop.focus(day.window->id));
    QVERIFY(day.desktop.click(day.window->id, 200, 69));
    QVERIFY(day.desktop.key({QStringLiteral("End")}));
    QVERIFY(day.desktop.type(QStringLiteral("!")));
    QVERIFY(day.storedAs(QStringLiteral("Company Name"), kProductName + QLatin1Char('!')));
    QVERIFY(day.desktop.key({QStringLiteral("BackSpace")}));
    QVERIFY(day.storedAs(QStringLiteral("Company Name"), kProductName));
}

// Generate: no office runs, so no warning; the program starts one and fills the copy.
void TestNewUser::generateWithTheOfficeItStarts(Day& day)
{
    QVERIFY2(!officeListensOn(day.pipe), "an office appeared on the program's pipe meanwhile");
    QVERIFY(day.desktop.click(day.window->id, kGenerateButton.x(), kGenerateButton.y()));
    QVERIFY2(waitUntil([&] { return officeListensOn(day.pipe); }, 60000, 200), "no office started");
    QVERIFY2(!day.sweeper->processes().isEmpty(),
             "the office on the pipe is not the one the program started");
    QVERIFY(day.office.attach(day.pipe));
    // The office is looked into only once the presentation's window is on the screen: a look
    // while the office is still loading the file would be a second caller the office has to
    // serve in the middle of the load, which no user's run ever has.
    QVERIFY2(waitUntil([&] { return day.presentationWindowsShown() == 1 || day.messageShown(); }, 60000, 100),
             "the presentation's window did not show");
    // Half-way: the run shows each section's slide while it fills it, Pricing on slide 12.
    const bool seenPricing = waitUntil(
        [&] {
            try {
                return day.office.windowCount(TestOffice::kUntitled) == 1 &&
                       day.office.currentSlide(TestOffice::kUntitled) == 12;
            } catch (const std::exception&) {
                return false;
            }
        },
        60000, 100);
    if (seenPricing) {
        day.stage(QStringLiteral("4-generating"));
    }
    QVERIFY2(waitUntil([&] { return day.finished(0) || day.messageShown(); }, 120000, 500) && day.finished(0),
             qPrintable(day.describeRun("the run did not finish")));
    QVERIFY(!day.desktop.waitForMessageBox(day.running->pid(), QString(), 500));
    day.stage(QStringLiteral("5-generated"));
}

void TestNewUser::checkTheSlides(Day& day)
{
    TestOffice& office = day.office;
    QCOMPARE(texts(office.paragraphs(TestOffice::kUntitled, 1, QStringLiteral("Plan Title"))),
             QStringList{kPlanTitle});
    QCOMPARE(texts(office.paragraphs(TestOffice::kUntitled, 1, QStringLiteral("Product Line"))),
             (QStringList{kProductName, QStringLiteral("Marketing Plan")}));
    QCOMPARE(placedParagraphs(office.paragraphs(TestOffice::kUntitled, 2, QStringLiteral("Rectangle 98"))),
             placedStatement(stored(kMarketSummary)));
    QCOMPARE(placedParagraphs(office.paragraphs(TestOffice::kUntitled, 4, QStringLiteral("Rectangle 18"))),
             placedStatement(PlanSections::guidanceText(PlanStrip::First, 2)));
    QCOMPARE(placedParagraphs(office.paragraphs(TestOffice::kUntitled, 6, QStringLiteral("Rectangle 3"))),
             placedStatement(PlanSections::guidanceText(PlanStrip::First, 4)));
    QCOMPARE(placedParagraphs(office.paragraphs(TestOffice::kUntitled, 10, QStringLiteral("Rectangle 3"))),
             placedStatement(PlanSections::guidanceText(PlanStrip::Second, 0)));
    QCOMPARE(placedParagraphs(office.paragraphs(TestOffice::kUntitled, 12, QStringLiteral("Rectangle 3"))),
             placedStatement(stored(kPricing)));
    QVERIFY(office.isModified(TestOffice::kUntitled));
    // The result has no file behind it: not even the working copy it was made from.
    QCOMPARE(office.windowCount(day.workingCopy), 0);
    QVERIFY(!office.hasSelection(TestOffice::kUntitled));
}

// A second click finds the office open and asks; No stops with a message, Yes runs again into a
// second window.
void TestNewUser::warnedThenGenerateAgain(Day& day)
{
    const qint64 pid = day.running->pid();
    bool raised = false;
    day.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), day.window->id}, &raised);
    QVERIFY(raised);
    QVERIFY(day.desktop.click(day.window->id, kGenerateButton.x(), kGenerateButton.y()));
    QVERIFY(answerMessageBox(pid, {QStringLiteral("alt+n")}, QStringLiteral("6-office-open-warning")));
    QVERIFY(answerMessageBox(pid, {QStringLiteral("Return")}, QStringLiteral("7-declined")));
    QCOMPARE(day.office.windowCount(TestOffice::kUntitled), 1);
    QVERIFY(day.desktop.click(day.window->id, kGenerateButton.x(), kGenerateButton.y()));
    QVERIFY(answerMessageBox(pid, {QStringLiteral("Return")}, QString()));
    qInfo("%6.1f s: the second run started", double(day.clock.elapsed()) / 1000);
    QVERIFY2(waitUntil([&] { return day.presentationWindowsShown() == 2 || day.messageShown(); }, 60000, 100),
             qPrintable(day.describeRun("the second presentation's window did not show")));
    qInfo("%6.1f s: the second presentation shows", double(day.clock.elapsed()) / 1000);
    QVERIFY2(waitUntil([&] { return day.finished(1) || day.messageShown(); }, 120000, 500) && day.finished(1),
             qPrintable(day.describeRun("the second run did not finish")));
    // The office redraws its status bar a moment after the last step.
    QThread::msleep(1000);
    day.stage(QStringLiteral("8-generated-again"));
    QCOMPARE(day.office.windowCount(TestOffice::kUntitled), 2);
    // The second run cleared its own selection, although our window had the focus last.
    QVERIFY(!day.office.hasSelection(TestOffice::kUntitled, 0));
    QVERIFY(!day.office.hasSelection(TestOffice::kUntitled, 1));
}

// Closing the program leaves the office and both presentations open for the user.
void TestNewUser::closeLeavingTheOfficeOpen(Day& day)
{
    QVERIFY(day.desktop.closeWindow(day.window->id));
    QVERIFY(day.running->waitForExit(10000));
    QCOMPARE(day.running->exitCode(), 0);
    QCOMPARE(day.office.windowCount(TestOffice::kUntitled), 2);
    day.office.stop();
}

bool TestNewUser::answerMessageBox(qint64 pid, const QStringList& keys, const QString& shot)
{
    Desktop desktop(qEnvironmentVariable("DISPLAY"));
    const std::optional<WindowInfo> box = desktop.waitForMessageBox(pid, QStringLiteral("Deckwright"), 30000);
    if (!box) {
        return false;
    }
    if (!shot.isEmpty()) {
        desktop.keepScreenshot(shot);
    }
    if (!desktop.focus(box->id) || !desktop.key(keys)) {
        return false;
    }
    return waitUntil(
        [&] {
            const QList<WindowInfo> windows = desktop.visibleWindows(pid);
            return std::none_of(windows.begin(), windows.end(),
                                [&](const WindowInfo& window) { return window.id == box->id; });
        },
        10000);
}

QTEST_GUILESS_MAIN(TestNewUser)
#include "test_new_user.moc"
