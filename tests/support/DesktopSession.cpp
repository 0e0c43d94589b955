/*
 * Sets up and drives a private X desktop for end-to-end tests of a GUI program. It starts a
 * virtual X server and, if wanted, a window manager, builds a separate home and environment,
 * launches the program, and finds and drives its windows through command-line X tools and one raw
 * xcb message. PrivateDisplay yields the display name that PrivateWindowManager,
 * FreshHome::environment and Desktop all take, and ProgramProcess starts the program with that
 * environment so Desktop can find its windows by process id. StoreFile reads and writes the
 * program's SQLite settings store directly, WriteBlock makes that file unwritable, and the process
 * helpers find and end stray processes.
 */
#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace deckwright::e2e {
namespace {

// The main window's client area, 12720 by 11250 twips at 15 twips a pixel.
constexpr int kMainWindowWidth = 848;
constexpr int kMainWindowHeight = 750;

// The start, finish and readiness limit shared by the display, the window manager, the program's
// start and each tool run through Desktop::run.
constexpr int kToolTimeoutMs = 15000;

// The application and section columns of the settings table; StoreFile reads and writes only rows
// under this pair.
const QString kSettingsApplication = QStringLiteral("Orvessa");
const QString kSettingsSection = QStringLiteral("Deckwright");

QString textColumn(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The text is decoded with sqlite3_column_bytes as its length, and an SQL NULL gives a null
    // QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// xdotool types a line feed as nothing at all, but a carriage return as the Return key.
QString withReturns(const QString& text)
{
    // For example "a\nb" becomes "a\rb", which xdotool types as a, Return, b.
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char('\r'));
}

} // namespace

void endWithTest(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so the kernel sends that child SIGKILL
    // when the test's process dies, even after a crash that skips destructors.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stopStarted(QProcess& process, int graceMs)
{
    // A process that never started or has already ended is left alone. Otherwise it gets SIGTERM
    // first and is killed only if it has not exited after graceMs, so a stop can take up to twice
    // graceMs.
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(graceMs);
    }
}

QByteArray firstLineOf(QProcess& process, int timeoutMs)
{
    QByteArray output;
    const QDeadlineTimer deadline(timeoutMs);
    // Polls in 100 ms steps until a line feed has arrived, the deadline passes or the process
    // stops. An empty result means no full line was seen.
    while (!output.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    return output.contains('\n') ? output.left(output.indexOf('\n')).trimmed() : QByteArray();
}

PrivateDisplay::PrivateDisplay(int width, int height)
{
    // If any step fails, m_name stays empty, and that is how a caller tells there is no display.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        return;
    }
    // -displayfd 1: the server picks a free display number and writes it to its standard output.
    // -noreset: by default the server resets whenever its last client leaves, and a program
    // started during that reset cannot connect; between two runs of the program that happens.
    // -r: no key repeat. xdotool presses a key and releases it a moment later; on a busy machine
    // that moment can outlast the repeat delay, and the server then types the key again: a
    // doubled letter in a typed statement, a second Return after a message box has closed that
    // lands in whatever window has the focus next (measured: a 1.5 s press typed 23 letters).
    endWithTest(m_server);
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                    QStringLiteral("-r")});
    if (!m_server.waitForStarted(kToolTimeoutMs)) {
        return;
    }
    const QByteArray number = firstLineOf(m_server, kToolTimeoutMs);
    if (!number.isEmpty()) {
        // Xvfb writes, for example, "99\n", which becomes the display name ":99".
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
    }
}

PrivateDisplay::~PrivateDisplay()
{
    stopStarted(m_server);
}

PrivateWindowManager::PrivateWindowManager(const QString& display, int taskBarHeight)
{
    // Without a display, a temporary config folder or openbox installed, nothing is started and
    // the readiness wait below never runs.
    if (display.isEmpty() || !m_config.isValid() ||
        QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        return;
    }
    // The margin keeps the bottom strip out of the work area the manager announces, which is
    // what a program reads as the screen's available area.
    const QString rc = m_config.filePath(QStringLiteral("rc.xml"));
    const QByteArray settings = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                               "  <margins><top>0</top><bottom>%1</bottom>"
                                               "<left>0</left><right>0</right></margins>\n"
                                               "</openbox_config>\n")
                                    .arg(taskBarHeight)
                                    .toUtf8();
    if (!writeFile(rc, settings)) {
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // HOME and XDG_CONFIG_HOME point at the temporary folder, so openbox reads no configuration
    // from the user's own home.
    environment.insert(QStringLiteral("HOME"), m_config.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // The invoking session's authority file belongs to another display. The private server is
    // started without -auth, so clients connect to it without one.
    environment.remove(QStringLiteral("XAUTHORITY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTest(m_process);
    m_process.start(QStringLiteral("openbox"),
                    {QStringLiteral("--config-file"), rc, QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(kToolTimeoutMs)) {
        return;
    }
    // Running once it announces the reduced work area on the root window.
    const Desktop desktop(display);
    const QString expected = QStringLiteral("_NET_WORKAREA(CARDINAL) = 0, 0, ");
    // Worked case: "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 738" splits on commas into four fields,
    // and field 3 is the height, 738. Readiness therefore means an origin at 0, 0 and a positive
    // height, checked every 100 ms.
    m_running = waitUntil(
        [&] {
            const QString area = desktop.run(QStringLiteral("xprop"),
                                             {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
            return area.startsWith(expected) && area.section(QLatin1Char(','), 3, 3).trimmed().toInt() > 0;
        },
        kToolTimeoutMs, 100);
}

PrivateWindowManager::~PrivateWindowManager()
{
    stopStarted(m_process);
}

QString missingDesktopTool()
{
    // Returns the first missing tool in this order, or an empty string when all are found. openbox
    // is not in the list because PrivateWindowManager checks for it itself.
    for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            return QLatin1String(tool);
        }
    }
    return QString();
}

FreshHome::FreshHome()
{
    if (!m_dir.isValid()) {
        return;
    }
    for (const QString& folder : {home(), configHome(), temp(), m_dir.filePath(QStringLiteral("runtime"))}) {
        QDir().mkpath(folder);
    }
    // Mode 0700: the XDG base directory rules require the runtime folder to be private to its
    // owner, and Qt warns about one with wider permissions.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString FreshHome::storePath() const
{
    return configHome() + QStringLiteral("/Orvessa/settings.sqlite");
}

QProcessEnvironment FreshHome::environment(const QString& display) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Forcing xcb and dropping WAYLAND_DISPLAY keeps Qt from choosing a Wayland compositor of the
    // invoking session, so windows appear on the private X display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TEMP"), temp());
    environment.insert(QStringLiteral("TMPDIR"), temp());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

ProgramProcess::ProgramProcess(const QString& program, const QProcessEnvironment& environment,
                               const QStringList& arguments)
{
    m_process.setProcessEnvironment(environment);
    // Merged channels put the program's error output into the buffer that peek reads, so the
    // refusal message is seen there. output() then returns both streams interleaved.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    endWithTest(m_process);
    // Xvfb refuses about one new client in 400: a program it turned away ends at once, saying
    // so, and is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_process.start(program, arguments);
        m_process.waitForStarted(kToolTimeoutMs);
        // A program still running after 500 ms counts as accepted, so every successful start costs
        // that half second. One that exits without the refusal message is kept as well, so the
        // test can inspect its exit.
        if (!m_process.waitForFinished(500) ||
            !m_process.peek(1 << 16).contains("could not connect to display")) {
            break;
        }
        // Drops the rejected attempt's output, so the next check and output() see only the new
        // run's text. After three refusals the last ended process stays in place.
        m_process.readAll();
    }
}

ProgramProcess::~ProgramProcess()
{
    if (isRunning()) {
        kill();
    }
}

void ProgramProcess::kill()
{
    m_process.kill();
    // Waits up to 10 s after the kill, so the process is reaped before the destructor returns.
    m_process.waitForFinished(10000);
}

void ProgramProcess::terminate()
{
    stopStarted(m_process, 10000);
}

bool ProgramProcess::waitForExit(int timeoutMs)
{
    // A process that has already ended reports true at once, without waiting.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

int ProgramProcess::exitCode() const
{
    // Returns -1 while the process runs or after a crash or kill. No normal exit code on Unix can
    // equal it, since those range from 0 to 255.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return m_process.exitCode();
}

QString ProgramProcess::output()
{
    // Also notices an exit that no event loop has reported yet.
    m_process.waitForFinished(200);
    // readAll consumes the buffer, so each call returns only what arrived since the previous call.
    return QString::fromLocal8Bit(m_process.readAll());
}

QString Desktop::run(const QString& tool, const QStringList& arguments, bool* ok) const
{
    // Each call gets a fresh process and environment, with DISPLAY pointed at this desktop's
    // server.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("XAUTHORITY"));
    process.setProcessEnvironment(environment);
    bool finished = false;
    // Xvfb refuses about one new client in 400; a tool it turned away is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        process.start(tool, arguments);
        // Each attempt may take up to twice kToolTimeoutMs: once to start and once to finish.
        finished = process.waitForStarted(kToolTimeoutMs) && process.waitForFinished(kToolTimeoutMs);
        // Retries only when the tool finished with a nonzero code and its error output, compared
        // in lower case, mentions opening the display. Any other result ends the loop as it is.
        if (!finished || process.exitCode() == 0 ||
            !process.readAllStandardError().toLower().contains("open display")) {
            break;
        }
    }
    if (!finished) {
        // A tool that did not start or finish in time is killed and waited for, so no stray child
        // outlives the call, and ok comes out false.
        process.kill();
        process.waitForFinished(2000);
    }
    if (ok) {
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // Standard output is returned whether or not the tool succeeded; callers that care pass ok.
    return QString::fromUtf8(process.readAllStandardOutput());
}

QMargins Desktop::frameExtents(const QString& window) const
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList values =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")})
            .section(QLatin1Char('='), 1)
            .split(QLatin1Char(','));
    if (values.size() != 4) {
        return QMargins();
    }
    // QMargins takes left, top, right, bottom, so fields 0, 2, 1 and 3 are used in that order: "=
    // 4, 4, 22, 4" gives left 4, top 22, right 4, bottom 4. Output that does not split into
    // exactly four fields gives zero margins.
    return QMargins(values[0].trimmed().toInt(), values[2].trimmed().toInt(), values[1].trimmed().toInt(),
                    values[3].trimmed().toInt());
}

QList<WindowInfo> Desktop::visibleWindows(qint64 pid) const
{
    QList<WindowInfo> windows;
    // --name takes a pattern, and "." needs at least one character, so only visible windows of pid
    // that have a non-empty name are listed.
    const QString ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        WindowInfo window;
        window.id = id.trimmed();
        bool ok = false;
        window.name =
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window.id}, &ok).trimmed();
        if (!ok) {
            continue; // gone meanwhile
        }
        const QString type = run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
        const qsizetype marker =
            type.indexOf(QLatin1String("_NET_WM_WINDOW_TYPE_"), type.indexOf(QLatin1Char('=')));
        if (marker >= 0) {
            window.type = type.mid(marker + 20).section(QLatin1Char(','), 0, 0).trimmed();
        }
        // xwininfo, not xdotool: under a window manager xdotool counts the frame's offset twice.
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        QMap<QString, int> values;
        // Each line is split at its first colon into a label and a number. A value that is not a
        // number stores 0, and a label that never appears also reads as 0 in the rectangle below.
        for (const QString& line : info.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            values.insert(line.section(QLatin1Char(':'), 0, 0).trimmed(),
                          line.section(QLatin1Char(':'), 1).trimmed().toInt());
        }
        // The position is in root coordinates; the width and height are the window's own area,
        // without a frame.
        window.geometry =
            QRect(values.value(QStringLiteral("Absolute upper-left X")),
                  values.value(QStringLiteral("Absolute upper-left Y")),
                  values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
        windows.append(window);
    }
    return windows;
}

std::optional<WindowInfo>
Desktop::waitForWindow(qint64 pid, const std::function<bool(const WindowInfo&)>& matches, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The do-while scans at least once, even with a zero timeout. Each round lists the visible
    // windows of pid afresh and returns the first that matches.
    do {
        for (const WindowInfo& window : visibleWindows(pid)) {
            if (matches(window)) {
                return window;
            }
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<WindowInfo> Desktop::waitForMainWindow(qint64 pid, int timeoutMs) const
{
    return waitForWindow(
        pid,
        [](const WindowInfo& window) {
            // A window matches only at exactly the client size above, so a window with the same
            // title but another size is never taken.
            return window.name == QLatin1String("Deckwright") && window.type != QLatin1String("DIALOG") &&
                   window.geometry.size() == QSize(kMainWindowWidth, kMainWindowHeight);
        },
        timeoutMs);
}

std::optional<WindowInfo> Desktop::waitForMessageBox(qint64 pid, const QString& title, int timeoutMs) const
{
    return waitForWindow(
        pid,
        [&title](const WindowInfo& window) {
            // An empty title accepts the first dialog of the process, whatever its name.
            return window.type == QLatin1String("DIALOG") && (title.isEmpty() || window.name == title);
        },
        timeoutMs);
}

bool Desktop::focus(const QString& window) const
{
    bool ok = false;
    // --sync makes xdotool return only once the window has the focus.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &ok);
    return ok;
}

bool Desktop::type(const QString& text, int delayMs) const
{
    bool ok = false;
    // "--" ends the options, so text that begins with a dash is typed rather than read as an
    // option. delayMs is the pause between keystrokes.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("--"),
         withReturns(text)},
        &ok);
    return ok;
}

std::unique_ptr<QProcess> Desktop::startTyping(const QString& text, int delayMs) const
{
    // Returns while xdotool is still typing, so a test can act while the input arrives. The caller
    // owns the process and must wait for it or end it; unlike run(), nothing retries if the server
    // turns it away.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("XAUTHORITY"));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral("xdotool"),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs),
                    QStringLiteral("--"), withReturns(text)});
    process->waitForStarted(kToolTimeoutMs);
    return process;
}

bool Desktop::key(const QStringList& keys) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys, &ok);
    return ok;
}

bool Desktop::click(const QString& window, int x, int y) const
{
    bool ok = false;
    // With --window, x and y are relative to that window's origin.
    run(QStringLiteral("xdotool"),
        // No --sync: it waits for the pointer to move and so hangs when it is there already. The
        // server handles the move before the click either way.
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
         QString::number(y), QStringLiteral("click"), QStringLiteral("1")},
        &ok);
    return ok;
}

bool Desktop::moveWindow(const QString& window, int x, int y) const
{
    bool ok = false;
    // --sync waits until the window has actually moved.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QString::number(x),
         QString::number(y)},
        &ok);
    return ok;
}

bool Desktop::closeWindow(const QString& window) const
{
    // No window manager runs on the test's display, and xdotool has no way to ask politely, so
    // the message a window manager sends for its close box is sent here.
    xcb_connection_t* connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    // xcb_connect does not return null on failure but a connection in an error state, which still
    // has to be disconnected to free it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // Interns the name, creating the atom if needed, and gives XCB_ATOM_NONE when no reply comes.
    // xcb allocates replies with malloc, so std::free releases them.
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    // This is the WM_DELETE_WINDOW protocol message: its type is WM_PROTOCOLS, its first data word
    // is the WM_DELETE_WINDOW atom and its second is a timestamp.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.toULong());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    // ok needs both an error-free request and a real WM_PROTOCOLS atom. Whether the window then
    // closes is up to its owner.
    const bool ok = error == nullptr && event.type != XCB_ATOM_NONE;
    std::free(error);
    xcb_disconnect(connection);
    return ok;
}

bool Desktop::screenshot(const QString& path) const
{
    // The parent folder is created first, so a nested path works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = false;
    // Captures the whole root window, so every window on the display appears in the file.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, &ok);
    return ok;
}

void Desktop::keepScreenshot(const QString& name) const
{
    const QString folder = qEnvironmentVariable("DECKWRIGHT_E2E_SHOTS");
    // Screenshots are kept only when DECKWRIGHT_E2E_SHOTS names a folder; otherwise this does
    // nothing.
    if (!folder.isEmpty()) {
        screenshot(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

namespace StoreFile {

std::optional<QString> value(const QString& path, const QString& key)
{
    // Gives nullopt for a missing file, a failed open or prepare, and a key with no row; only a
    // found row gives a value.
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    std::optional<QString> result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        // Waits up to 5 s for a lock held by the running program instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(
                db, "SELECT value FROM settings WHERE application = ?1 AND section = ?2 AND key = ?3", -1,
                &statement, nullptr) == SQLITE_OK) {
            const QByteArray application = kSettingsApplication.toUtf8();
            const QByteArray section = kSettingsSection.toUtf8();
            const QByteArray keyBytes = key.toUtf8();
            // SQLITE_STATIC makes SQLite keep the pointers without copying, so these byte arrays
            // must outlive the step. They do, because they live in this block.
            sqlite3_bind_text(statement, 1, application.constData(), int(application.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, section.constData(), int(section.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 3, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                result = textColumn(statement, 0);
            }
        }
        // sqlite3_finalize and sqlite3_close accept null handles, so cleanup runs the same way
        // whichever step above failed.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    QString verdict = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            verdict = textColumn(statement, 0);
        } else {
            // A failed prepare or step returns SQLite's error text instead, for example for a file
            // that is not a database.
            verdict = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return verdict;
}

bool write(const QString& path, const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        // The layout the program itself creates, so the program finds the file as its own.
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL, "
            "section TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
            "PRIMARY KEY(application, section, key))",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        // A duplicate key replaces the row's value, so writing one key twice leaves one row
        // holding the last value.
        if (sqlite3_prepare_v2(
                db,
                "INSERT INTO settings VALUES(?1, ?2, ?3, ?4) ON CONFLICT(application, section, key) "
                "DO UPDATE SET value = excluded.value",
                -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray application = kSettingsApplication.toUtf8();
            const QByteArray section = kSettingsSection.toUtf8();
            const QByteArray keyBytes = key.toUtf8();
            const QByteArray valueBytes = value.toUtf8();
            sqlite3_bind_text(statement, 1, application.constData(), int(application.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, section.constData(), int(section.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 3, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
            sqlite3_bind_text64(statement, 4, valueBytes.constData(), sqlite3_uint64(valueBytes.size()),
                                SQLITE_STATIC, SQLITE_UTF8);
            // True only when the insert or update ran to the end; the result of the schema setup
            // is not part of it.
            ok = sqlite3_step(statement) == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

bool waitFor(const QString& path, const QString& key,
             const std::function<bool(const std::optional<QString>&)>& predicate, int timeoutMs)
{
    // Each poll reopens the file through value(), so the predicate sees nullopt while the file or
    // row is missing. true comes back the first time the predicate accepts.
    return waitUntil([&] { return predicate(value(path, key)); }, timeoutMs);
}

} // namespace StoreFile

WriteBlock::WriteBlock(const QString& path) : m_path(path)
{
    if (::geteuid() == 0) {
        // Root ignores file mode bits, so for root the file is made immutable with chattr instead.
        // The block counts as in place only if chattr exits with 0.
        m_active = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    } else {
        // Owner read only: a non-root process of the same user can still read the file but no
        // longer write it.
        m_active = QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
}

void WriteBlock::lift()
{
    // Undoes only a block that took hold, and only once. The non-root path sets owner read and
    // write, not whatever mode the file had before.
    if (!m_active) {
        return;
    }
    if (::geteuid() == 0) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    } else {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_active = false;
}

QList<qint64> processesMentioning(const QString& needle, bool inEnvironment)
{
    QList<qint64> found;
    const QByteArray wanted = needle.toUtf8();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        // Numeric entries under /proc are processes. The test's own process is skipped, since its
        // environment or arguments could match the needle too.
        if (!isNumber || pid == QCoreApplication::applicationPid()) {
            continue;
        }
        const QByteArray content =
            readFile(QStringLiteral("/proc/%1/%2")
                         .arg(entry, inEnvironment ? QStringLiteral("environ") : QStringLiteral("cmdline")));
        // A raw byte search over the NUL-separated entries, so the needle can match inside any
        // variable or argument, not only a whole one.
        if (content.contains(wanted)) {
            found.append(pid);
        }
    }
    return found;
}

void endProcess(qint64 pid)
{
    // If SIGTERM cannot be sent, for example because the process no longer exists, nothing more is
    // tried.
    if (::kill(pid_t(pid), SIGTERM) != 0) {
        return;
    }
    // Signal 0 only tests whether the pid still exists. It is polled every 100 ms for up to 10 s,
    // and SIGKILL follows if the process is still there.
    if (!waitUntil([pid] { return ::kill(pid_t(pid), 0) != 0; }, 10000, 100)) {
        ::kill(pid_t(pid), SIGKILL);
    }
}

QString programPath()
{
    // An unset DECKWRIGHT_PROGRAM_DIR gives "/deckwright".
    return qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/deckwright");
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once and once more after
    // each sleep; a zero timeout still gives one test.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(stepMs);
    }
    return true;
}

} // namespace deckwright::e2e
