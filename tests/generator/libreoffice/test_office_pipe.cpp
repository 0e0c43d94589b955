#include "generator/libreoffice/HeadlessOffice.h"
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/OfficePipe.h"
#include "shell/SettingsStore.h"
#include "support/SecondUser.h"
#include "support/TestOffice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <com/sun/star/frame/Desktop.hpp>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

using deckwright::LibreOfficeAutomation;
using deckwright::libreoffice::officePipePath;
using deckwright::test::TestOffice;

namespace {

// A process on a pipe's path that takes every connection and never answers, as a squatter
// would. It tells the test of each connection it receives.
class SilentListener
{
public:
    // Listens as `user`, or as this user when there is none, on a socket of the given mode.
    SilentListener(const QString& path, const SecondUser* user, mode_t mode) : m_path(path)
    {
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(m_report, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        const QByteArray encoded = QFile::encodeName(path);
        const int report = m_report[1];
        // Only system calls in the child: the parent's threads do not exist there.
        const auto body = [&encoded, mode, ready, report]() -> int {
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(encoded.constData(), mode) != 0 || ::listen(listening, 16) != 0) {
                return 1;
            }
            (void)::write(ready[1], "r", 1);
            for (;;) {
                if (::accept(listening, nullptr, nullptr) >= 0) {
                    (void)::write(report, "c", 1);
                }
            }
        };
        m_child = user ? user->runAs(body) : ::fork();
        if (m_child == 0) {
            ::_exit(body());
        }
        ::close(ready[1]);
        pollfd waiting = {ready[0], POLLIN, 0};
        char byte = 0;
        m_listening = m_child > 0 && ::poll(&waiting, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~SilentListener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        ::close(m_report[0]);
        ::close(m_report[1]);
        QFile::remove(m_path);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening() const { return m_listening; }
    // The connections received since the last look.
    int contacts() const
    {
        char bytes[64];
        const ssize_t got = ::read(m_report[0], bytes, sizeof bytes);
        return got > 0 ? int(got) : 0;
    }

private:
    QString m_path;
    pid_t m_child = -1;
    int m_report[2] = {-1, -1};
    bool m_listening = false;
};

QString statusOf(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("missing");
    }
    return QStringLiteral("inode %1 mode %2 owner %3")
        .arg(status.st_ino)
        .arg(status.st_mode)
        .arg(status.st_uid);
}

} // namespace

class OfficePipeTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void plantsOnThePipeAreLeftAlone_data();
    void plantsOnThePipeAreLeftAlone();
    void silentOfficeIsReportedWithinTheBound();
    void exportsOfficeIsOnlyEverItsOwn_data();
    void exportsOfficeIsOnlyEverItsOwn();

private:
    LibreOfficeAutomation::Options optionsFor(const QString& usualPipe) const
    {
        LibreOfficeAutomation::Options options = m_office.automationOptions();
        options.pipeName = usualPipe;
        return options;
    }

    // Never started: it lends its private profile and remembered-pipe file to the offices that
    // the program starts here.
    TestOffice m_office;
    int m_rows = 0;
};

void OfficePipeTest::cleanupTestCase()
{
    // The office the first row started runs on the private pipe; it is ended over that pipe.
    const QString pipe =
        deckwright::libreoffice::rememberedPipeName(m_office.automationOptions().privatePipeFile);
    if (pipe.isEmpty()) {
        return;
    }
    try {
        css::frame::Desktop::create(
            deckwright::libreoffice::connectToOffice(pipe, QStringLiteral("/usr/lib/libreoffice/program")))
            ->terminate();
    } catch (const css::uno::Exception&) {
        // The connection may drop while the office terminates.
    }
    const QDeadlineTimer deadline(30000);
    while (QFile::exists(officePipePath(pipe)) && !deadline.hasExpired()) {
        QThread::msleep(100);
    }
}

void OfficePipeTest::plantsOnThePipeAreLeftAlone_data()
{
    QTest::addColumn<QString>("plant");
    QTest::newRow("listener of another user") << "foreign listener";
    QTest::newRow("empty file of another user") << "foreign file";
    QTest::newRow("link of another user to a socket of ours") << "foreign link";
    QTest::newRow("listener of ours open to all") << "open listener";
}

void OfficePipeTest::plantsOnThePipeAreLeftAlone()
{
    QFETCH(QString, plant);
    std::optional<SecondUser> other;
    if (plant.startsWith("foreign")) {
        other.emplace();
        if (!other->available()) {
            QSKIP(qPrintable(other->skipReason()));
        }
    }
    const QString usual = QStringLiteral("dwsquat_%1_%2").arg(::getpid()).arg(m_rows++);
    const QString path = officePipePath(usual);
    std::optional<SilentListener> listener;
    std::optional<SilentListener> ownSocket;
    if (plant == "foreign listener" || plant == "open listener") {
        listener.emplace(path, other ? &*other : nullptr, 0777);
        QVERIFY(listener->listening());
    } else if (plant == "foreign file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(other->give(path));
    } else if (plant == "foreign link") {
        ownSocket.emplace(path + QStringLiteral("_target"), nullptr, 0700);
        QVERIFY(ownSocket->listening());
        QVERIFY(QFile::link(path + QStringLiteral("_target"), path));
        QVERIFY(other->give(path));
    }
    const auto removePlant = qScopeGuard([&] { QFile::remove(path); });
    const QString before = statusOf(path);

    LibreOfficeAutomation automation(optionsFor(usual));
    QCOMPARE(automation.create()->name(), QStringLiteral("LibreOffice"));
    QCOMPARE(automation.attach()->name(), QStringLiteral("LibreOffice"));

    const QString used = automation.pipeInUse();
    QVERIFY(used != usual);
    QCOMPARE(used, deckwright::libreoffice::rememberedPipeName(automation.options().privatePipeFile));
    // The office started for the user lets nobody else connect.
    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(officePipePath(used)).constData(), &status), 0);
    QCOMPARE(status.st_mode & 077, mode_t(0));
    QCOMPARE(statusOf(path), before);
    if (listener) {
        QCOMPARE(listener->contacts(), 0);
    }
    if (ownSocket) {
        QCOMPARE(ownSocket->contacts(), 0);
    }
}

void OfficePipeTest::silentOfficeIsReportedWithinTheBound()
{
    const QString usual = QStringLiteral("dwsilent_%1").arg(::getpid());
    SilentListener listener(officePipePath(usual), nullptr, 0700);
    QVERIFY(listener.listening());
    LibreOfficeAutomation::Options options = optionsFor(usual);
    options.answerTimeout = std::chrono::seconds(2);
    // Not the file that leads to the office the other rows started.
    const QTemporaryDir elsewhere;
    options.privatePipeFile = elsewhere.filePath(QStringLiteral("office-pipe"));
    LibreOfficeAutomation automation(options);

    // The window's events go on while the program waits for the answer.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(50);
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        automation.create();
        QFAIL("a listener that never answered was taken for an office");
    } catch (const deckwright::om::AutomationError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("did not answer within 2 seconds")),
                 error.what());
    }
    QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QVERIFY(listener.contacts() > 0);
    // Nothing was started in its place: the listener is this user's and keeps the name.
    QCOMPARE(automation.pipeInUse(), usual);
}

void OfficePipeTest::exportsOfficeIsOnlyEverItsOwn_data()
{
    QTest::addColumn<QString>("plant");
    // Another user on the usual pipe moves the window's office to its remembered private pipe.
    QTest::newRow("window's office on its private pipe") << "window on private pipe";
    // The single-instance socket that the office names after its profile's path.
    QTest::newRow("listener on the profile's single-instance name") << "single instance";
    // Names read from the office's command line the moment it shows, planted before it binds.
    QTest::newRow("plants at the names its command line shows") << "command line";
}

void OfficePipeTest::exportsOfficeIsOnlyEverItsOwn()
{
    QFETCH(QString, plant);
    SecondUser other;
    if (!other.available()) {
        QSKIP(qPrintable(other.skipReason()));
    }
    const QTemporaryDir folder;
    deckwright::HeadlessOffice::Options options;
    options.profileFolder = folder.filePath(QStringLiteral("cache/office-profile"));
    std::optional<SilentListener> listener;
    std::optional<TestOffice> window;
    const auto cleanUp = qScopeGuard([] { qunsetenv("XDG_CONFIG_HOME"); });
    if (plant == "window on private pipe") {
        const QString usual = QStringLiteral("dwsquat_%1_export").arg(::getpid());
        listener.emplace(officePipePath(usual), &other, 0777);
        // Remembered where the export would look for it: beside the store.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
        LibreOfficeAutomation::Options windowOptions = optionsFor(usual);
        windowOptions.privatePipeFile = QFileInfo(deckwright::SettingsStore::defaultFilePath())
                                            .dir()
                                            .filePath(QStringLiteral("office-pipe"));
        windowOptions.extraArguments = m_office.privateProfileArguments(QStringLiteral("window-profile"));
        LibreOfficeAutomation automation(windowOptions);
        automation.create();
        window.emplace();
        QVERIFY(automation.pipeInUse() != usual && window->attach(automation.pipeInUse()));
    } else if (plant == "single instance") {
        listener.emplace(deckwright::test::singleInstanceSocket(
                             QUrl::fromLocalFile(options.profileFolder).toString(QUrl::FullyEncoded)),
                         &other, 0777);
    }
    QVERIFY(!listener || listener->listening());
    // As the second user: read the office's command line as soon as it shows, and make the
    // pipe it names before the office does; each try is told on standard output.
    QProcess watcher;
    if (plant == "command line") {
        watcher.start(
            "setpriv",
            {"--reuid", QString::number(other.uid()), "--regid", QString::number(other.gid()),
             "--clear-groups", "sh", "-c",
             QStringLiteral("while :; do for c in $(cat /proc/$PPID/task/$PPID/children); do n=$(tr "
                            "'\\0' '\\n' 2>/dev/null </proc/$c/cmdline | sed -n 's/^--accept=pipe,name="
                            "\\([^;]*\\);.*/\\1/p'); [ -n \"$n\" ] && { touch \"%1$n\" && echo "
                            "planted || echo found; } 2>&1; done; done")
                 .arg(officePipePath(QString()))});
    }

    deckwright::HeadlessOffice office(options);
    try {
        office.start();
        office.automation().attach()->openUntitled(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") +
                                                   QStringLiteral("/marketing_plan.pptx"));
        office.savePresentation(folder.filePath(QStringLiteral("deck.pdf")), deckwright::DeckFormat::Pdf);
    } catch (const deckwright::om::AutomationError& error) {
        QFAIL(error.what());
    }
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("deck.pdf"))).size() > 0);
    QVERIFY(!listener || listener->contacts() == 0);
    // The watcher did see the office's name in time, and could not take it.
    watcher.kill();
    watcher.waitForFinished();
    const QByteArray tries = watcher.readAllStandardOutput();
    QVERIFY2(!tries.contains("planted") && (plant != "command line" || tries.contains("found")),
             tries.left(200));
    if (window) {
        QCOMPARE(window->windowCount(TestOffice::kUntitled), 0);
        window->stop();
    }
}

QTEST_GUILESS_MAIN(OfficePipeTest)
#include "test_office_pipe.moc"
