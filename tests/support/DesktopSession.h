#pragma once

#include "support/Files.h"

#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace deckwright::e2e {

// One top-level window as the X server sees it.
struct WindowInfo
{
    QString id;
    QString name;
    // The last word of _NET_WM_WINDOW_TYPE: "NORMAL", "DIALOG", "SPLASH", ... or empty.
    QString type;
    QRect geometry;
};

// Ties a process the test is about to start to the test: should the test die without cleaning
// up (a crash, a timeout), the process goes with it.
void endWithTest(QProcess& process);
// Asks a process the test started to end, kills it when it has not ended within graceMs, and
// waits for the end.
void stopStarted(QProcess& process, int graceMs = 5000);
// The first line a process the test started writes to its standard output, without the line
// end; empty when none came within timeoutMs or the process ended first.
QByteArray firstLineOf(QProcess& process, int timeoutMs);

// A virtual X server of one test's own. Keystrokes, clicks and focus changes made on it can
// never reach the windows of another test, and a test never depends on who else uses a display.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(int width = 1280, int height = 1024);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when the server did not start (no Xvfb on this machine).
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A window manager of the test's own on a private display: windows get a frame and a title bar
// and are placed by it, and a strip at the bottom of the screen is kept free as a task bar would
// be, so that the available area is smaller than the screen. Ended, by its own pid, with the test.
class PrivateWindowManager
{
public:
    PrivateWindowManager(const QString& display, int taskBarHeight);
    ~PrivateWindowManager();
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

    // False when it is not installed or did not take over the display.
    bool isRunning() const { return m_running; }

private:
    QTemporaryDir m_config;
    QProcess m_process;
    bool m_running = false;
};

// Whether the tools the drills use are installed; the missing one's name otherwise.
QString missingDesktopTool();

// A fresh home for one run of the program: its own HOME, configuration folder, temporary folder
// and runtime folder, so nothing of the person running the tests is read or written.
class FreshHome
{
public:
    FreshHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString temp() const { return m_dir.filePath(QStringLiteral("temp")); }
    QString storePath() const;
    // The program's environment on the given display. Any variable may be changed afterwards.
    QProcessEnvironment environment(const QString& display) const;

private:
    QTemporaryDir m_dir;
};

// One started copy of the program. Only this process is ever signalled, by its own pid.
class ProgramProcess
{
public:
    ProgramProcess(const QString& program, const QProcessEnvironment& environment,
                   const QStringList& arguments = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // SIGKILL, as a crash or a power-off of the session would end it; waits for the end.
    void kill();
    // SIGTERM, what the session sends when it closes; waits for the end.
    void terminate();
    bool waitForExit(int timeoutMs);
    // The exit code of a program that ended normally; -1 for one that crashed or still runs.
    int exitCode() const;
    QString output();

private:
    QProcess m_process;
};

// The X desktop seen through xdotool and xprop: finding windows, typing, clicking, pictures.
class Desktop
{
public:
    explicit Desktop(QString display) : m_display(std::move(display)) {}

    QList<WindowInfo> visibleWindows(qint64 pid) const;
    // Polls until a visible window of pid satisfies matches; nothing after timeoutMs.
    std::optional<WindowInfo> waitForWindow(qint64 pid, const std::function<bool(const WindowInfo&)>& matches,
                                            int timeoutMs) const;
    // The main window: "Deckwright", an ordinary window of the editor's fixed size.
    std::optional<WindowInfo> waitForMainWindow(qint64 pid, int timeoutMs = 30000) const;
    // A message box of pid, optionally with the given title.
    std::optional<WindowInfo> waitForMessageBox(qint64 pid, const QString& title = QString(),
                                                int timeoutMs = 30000) const;

    bool focus(const QString& window) const;
    // Types text into the focused window; "\n" presses Return.
    bool type(const QString& text, int delayMs = 12) const;
    // Starts typing and returns at once; the caller waits for or kills the typing process.
    std::unique_ptr<QProcess> startTyping(const QString& text, int delayMs) const;
    // Presses keys by their X names ("Return", "ctrl+End", "Tab").
    bool key(const QStringList& keys) const;
    // Clicks the left button at a point given in the window's own coordinates.
    bool click(const QString& window, int x, int y) const;
    bool moveWindow(const QString& window, int x, int y) const;
    // The frame a window manager put around the window: borders and title bar.
    QMargins frameExtents(const QString& window) const;
    // Asks the window to close, as a window manager's close box does (WM_DELETE_WINDOW).
    bool closeWindow(const QString& window) const;
    // A picture of the whole screen.
    bool screenshot(const QString& path) const;
    // A picture of the whole screen as <name>.png in the folder named by DECKWRIGHT_E2E_SHOTS,
    // when that is set; the drills leave pictures of what the user saw there.
    void keepScreenshot(const QString& name) const;

    QString run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const;

private:
    QString m_display;
};

// Reads and checks the store file through a connection of its own, as another program would.
namespace StoreFile {
// The stored value, or nothing when the entry (or the file) is missing.
std::optional<QString> value(const QString& path, const QString& key);
// "ok" for a sound file, else SQLite's verdict or error.
QString integrity(const QString& path);
// Stores a value, creating the file when needed.
bool write(const QString& path, const QString& key, const QString& value);
// Polls until predicate holds for the stored value of key.
bool waitFor(const QString& path, const QString& key,
             const std::function<bool(const std::optional<QString>&)>& predicate, int timeoutMs);
} // namespace StoreFile

// Makes a file refuse writes for as long as it lives, also for root (who ignores permission
// bits; the immutable attribute stops root as well).
class WriteBlock
{
public:
    explicit WriteBlock(const QString& path);
    ~WriteBlock() { lift(); }
    WriteBlock(const WriteBlock&) = delete;
    WriteBlock& operator=(const WriteBlock&) = delete;

    bool active() const { return m_active; }
    void lift();

private:
    QString m_path;
    bool m_active = false;
};

using test::readFile;
using test::writeFile;

// The processes whose command line, or with inEnvironment their environment, holds needle.
// Used only to find processes that the test itself caused to start (an office a run started,
// found by the test's own pipe name or home folder).
QList<qint64> processesMentioning(const QString& needle, bool inEnvironment = false);
// Asks a process to end, and kills it when it has not ended after a while.
void endProcess(qint64 pid);

// The built program, found where the build put it.
QString programPath();

// Waits, without a busy loop, until condition holds or timeoutMs passed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 50);

} // namespace deckwright::e2e
