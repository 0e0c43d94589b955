/*
 * Exercises RunningCopy, which lets one copy of the program claim a folder through a lock file and
 * a socket beside it, and lets later starts hand over to that copy. A copy answers only from a
 * running event loop, so FirstCopyThread keeps the first copy on a thread of its own; where no
 * loop runs, later starts get NoAnswer once their timeout passes. Other tests check that leftovers
 * of a killed copy never block a claim, that a store's lock finds a copy started with another
 * folder, which folders count as private, and how defaultFolder picks its folder.
 */
#include "shell/RunningCopy.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace deckwright;
using deckwright::test::modeOf;
using Claim = RunningCopy::Claim;
using namespace std::chrono_literals;

namespace {

// mkdir's mode is cut by the umask, so the folder is made closed at 0700 and chmod then sets the
// exact bits asked for, such as 0755 or 01777.
bool makeFolder(const QString& path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What a copy killed while it listened leaves behind: a socket file that nobody answers on.
bool leaveDeadSocket(const QString& path)
{
    // Binding creates the socket file; closing without listening leaves that file with nothing
    // answering on it. qstrncpy cuts the path to fit sun_path and ends it with a NUL, and the
    // result tells only whether the bind succeeded.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The copy that came first, answering on a thread of its own while the test starts a second.
class FirstCopyThread
{
public:
    // The copy is moved before the thread starts so its events are delivered there, and claim()
    // runs on that thread through a blocking call, so m_claim is set when the constructor returns.
    explicit FirstCopyThread(const QString& folder) : m_copy(new RunningCopy(folder))
    {
        m_copy->moveToThread(&m_thread);
        // A direct connection counts each activation on the copy's own thread; the counter is
        // atomic because the test thread reads it.
        QObject::connect(
            m_copy, &RunningCopy::activationRequested, m_copy, [this] { ++m_activations; },
            Qt::DirectConnection);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_copy, [this] { m_claim = m_copy->claim(); }, Qt::BlockingQueuedConnection);
    }
    // The copy is deleted on the thread it lives on, and only then is that thread's loop stopped
    // and joined.
    ~FirstCopyThread()
    {
        QMetaObject::invokeMethod(
            m_copy, [this] { delete m_copy; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Claim claim() const { return m_claim; }
    int activations() const { return m_activations; }

private:
    QThread m_thread;
    RunningCopy* m_copy;
    Claim m_claim = Claim::Unchecked;
    std::atomic<int> m_activations = 0;
};

} // namespace

class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstCopyHoldsThePlanUntilItEnds();
    void secondStartHandsOverToTheFirst();
    void leftoversOfAKilledCopyNeverBlock_data();
    void leftoversOfAKilledCopyNeverBlock();
    void aHolderThatDoesNotAnswerIsNotTakenOver();
    void anotherFolderStillFindsTheStoresCopy();
    void privateFolder_data();
    void privateFolder();
    void defaultFolder_data();
    void defaultFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestRunningCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A folder made 0700 inside the temporary folder counts as private, so claims in it are really
    // checked rather than left Unchecked.
    m_folder = m_dir->filePath("endpoint");
    QVERIFY(makeFolder(m_folder, 0700));
}

void TestRunningCopy::firstCopyHoldsThePlanUntilItEnds()
{
    QVERIFY(!RunningCopy::isRunning(m_folder));
    {
        RunningCopy copy(m_folder);
        QCOMPARE(copy.claim(), Claim::First);
        QVERIFY(RunningCopy::isRunning(m_folder));
        // The lock file is readable and writable by its owner only.
        QCOMPARE(modeOf(copy.lockPath()), mode_t(0600));
    }
    // Ending the first copy frees the folder: isRunning turns false and the next copy claims First
    // again.
    QVERIFY(!RunningCopy::isRunning(m_folder));
    RunningCopy next(m_folder);
    QCOMPARE(next.claim(), Claim::First);
}

void TestRunningCopy::secondStartHandsOverToTheFirst()
{
    FirstCopyThread first(m_folder);
    QCOMPARE(first.claim(), Claim::First);
    // Each of two later starts is handed over and raises exactly one activation in the first copy,
    // so after start n the count is n.
    for (int start = 1; start <= 2; ++start) {
        RunningCopy second(m_folder);
        QCOMPARE(second.claim(), Claim::HandedOver);
        QCOMPARE(first.activations(), start);
    }
    QVERIFY(RunningCopy::isRunning(m_folder));
}

void TestRunningCopy::leftoversOfAKilledCopyNeverBlock_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("socket nobody answers on") << "socket";
    QTest::newRow("plain file where the socket goes") << "file";
    QTest::newRow("lock file and socket") << "both";
}

void TestRunningCopy::leftoversOfAKilledCopyNeverBlock()
{
    QFETCH(QString, leftover);
    RunningCopy copy(m_folder);
    // Each row plants its leftover at the copy's socket or lock path before the claim, as a killed
    // copy would leave it.
    if (leftover == "socket" || leftover == "both") {
        QVERIFY(leaveDeadSocket(copy.socketPath()));
    }
    if (leftover == "file") {
        QFile file(copy.socketPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (leftover == "both") {
        QFile file(copy.lockPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The claim succeeds over a dead socket, a plain file at the socket path, or a lock file and a
    // dead socket together.
    QCOMPARE(copy.claim(), Claim::First);
    RunningCopy second(m_folder);
    // A short timeout keeps the row quick, since no answer can come.
    second.setAnswerTimeout(200ms);
    // The first copy answers only from its event loop, which this test does not run.
    QCOMPARE(second.claim(), Claim::NoAnswer);
}

void TestRunningCopy::aHolderThatDoesNotAnswerIsNotTakenOver()
{
    // probe only supplies the paths; the test then holds an exclusive flock on the lock file and
    // leaves a dead socket, standing for a running copy that never answers.
    RunningCopy probe(m_folder);
    const int fd = ::open(QFile::encodeName(probe.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QVERIFY(leaveDeadSocket(probe.socketPath()));

    RunningCopy copy(m_folder);
    copy.setAnswerTimeout(300ms);
    // The held lock keeps the dead socket from being taken over: the claim gives NoAnswer, not
    // First. Closing the descriptor drops the flock, and isRunning turns false.
    QCOMPARE(copy.claim(), Claim::NoAnswer);
    QVERIFY(RunningCopy::isRunning(m_folder));
    ::close(fd);
    QVERIFY(!RunningCopy::isRunning(m_folder));
}

// A start whose environment names another runtime or cache folder (a shell without
// $XDG_RUNTIME_DIR) still finds the copy that holds the same store, by the lock beside the store.
void TestRunningCopy::anotherFolderStillFindsTheStoresCopy()
{
    const QString store = m_dir->filePath("config/Orvessa/settings.sqlite");
    const QString storeLock = RunningCopy::storeLockPath(store);
    const QString elsewhere = m_dir->filePath("elsewhere");
    QVERIFY(makeFolder(elsewhere, 0700));
    {
        RunningCopy window(m_folder, storeLock);
        QCOMPARE(window.claim(), Claim::First);
        // Claiming with a store lock makes the store's missing folder at 0700 and the lock file at
        // 0600.
        QCOMPARE(modeOf(QFileInfo(store).path()), mode_t(0700));
        QCOMPARE(modeOf(storeLock), mode_t(0600));
        QVERIFY(RunningCopy::isRunning(elsewhere, storeLock));
        // This start has its own runtime folder yet sees the running copy through the shared store
        // lock, so it waits for an answer instead of claiming First.
        RunningCopy import(elsewhere, storeLock);
        import.setAnswerTimeout(200ms);
        QCOMPARE(import.claim(), Claim::NoAnswer);
    }
    QVERIFY(!RunningCopy::isRunning(elsewhere, storeLock));
    RunningCopy next(elsewhere, storeLock);
    QCOMPARE(next.claim(), Claim::First);

    // A file where the store's folder belongs: no store opens there, and the window is shown with
    // its boxes locked, kept single by the runtime folder's lock alone.
    QFile blocker(m_dir->filePath("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // The store lock's folder cannot exist because "blocked" is a file; the claim still succeeds
    // on the runtime folder's lock.
    RunningCopy blocked(m_folder, RunningCopy::storeLockPath(m_dir->filePath("blocked/settings.sqlite")));
    QCOMPARE(blocked.claim(), Claim::First);
    QVERIFY(RunningCopy::isRunning(m_folder));
}

// Only a real folder closed to group and others counts as private; a link to such a folder, a
// file, a missing, relative or empty path do not, and there the claim stays Unchecked.
void TestRunningCopy::privateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<Claim>("claim");
    QTest::newRow("own folder, closed to others") << "0700" << true << Claim::First;
    QTest::newRow("readable by others") << "0755" << false << Claim::Unchecked;
    QTest::newRow("writable by the group") << "0770" << false << Claim::Unchecked;
    QTest::newRow("writable by all, sticky") << "1777" << false << Claim::Unchecked;
    QTest::newRow("link to a private folder") << "link" << false << Claim::Unchecked;
    QTest::newRow("a file") << "file" << false << Claim::Unchecked;
    QTest::newRow("missing") << "missing" << false << Claim::Unchecked;
    QTest::newRow("relative path") << "relative" << false << Claim::Unchecked;
    QTest::newRow("empty path") << "empty" << false << Claim::Unchecked;
}

void TestRunningCopy::privateFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, isPrivate);
    QFETCH(Claim, claim);
    QString path = m_dir->filePath("candidate");
    bool ok = true;
    if (kind == "link") {
        ok = ::symlink(QFile::encodeName(m_folder).constData(), QFile::encodeName(path).constData()) == 0;
    } else if (kind == "file") {
        ok = QFile(path).open(QIODevice::WriteOnly);
    } else if (kind == "relative") {
        path = "candidate";
    } else if (kind == "empty") {
        path.clear();
    } else if (kind != "missing") {
        // The kind is an octal mode written as text: "1777" read in base 8 gives 01777, sticky and
        // open to all.
        ok = makeFolder(path, mode_t(kind.toInt(nullptr, 8)));
    }
    QVERIFY(ok);
    QCOMPARE(RunningCopy::isPrivateFolder(path), isPrivate);
    RunningCopy copy(path);
    QCOMPARE(copy.claim(), claim);
    // isRunning is true only where the claim made this copy the first.
    QCOMPARE(RunningCopy::isRunning(path), claim == Claim::First);
}

// Per row: the runtime folder's mode, "link" or "unset"; whether a folder already stands in the
// temporary folder under the per-user name; and the cache folder's mode or "missing".
void TestRunningCopy::defaultFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("plantedTemporary");
    QTest::addColumn<QString>("cache");
    // "runtime", "cache" or "" for none at all.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("private runtime folder") << "0700" << false << "0700"
                                            << "runtime";
    QTest::newRow("runtime folder open to others") << "0755" << false << "0700"
                                                   << "cache";
    QTest::newRow("runtime folder is a link") << "link" << false << "missing"
                                              << "cache";
    QTest::newRow("no runtime folder") << "unset" << false << "0700"
                                       << "cache";
    QTest::newRow("temporary folder planted by someone") << "unset" << true << "0700"
                                                         << "cache";
    QTest::newRow("cache open to others") << "unset" << false << "0777"
                                          << "";
}

void TestRunningCopy::defaultFolder()
{
    QFETCH(QString, runtime);
    QFETCH(bool, plantedTemporary);
    QFETCH(QString, cache);
    QFETCH(QString, chosen);
    const QString runtimePath = m_dir->filePath("runtime");
    const QString temporary = m_dir->filePath("tmp");
    QVERIFY(makeFolder(temporary, 01777));
    if (plantedTemporary) {
        QVERIFY(makeFolder(temporary + QStringLiteral("/deckwright-%1").arg(::getuid()), 0777));
    }
    if (cache != "missing") {
        QVERIFY(makeFolder(m_dir->filePath("cache"), mode_t(cache.toInt(nullptr, 8))));
    }
    if (runtime == "link") {
        QVERIFY(::symlink(QFile::encodeName(m_folder).constData(),
                          QFile::encodeName(runtimePath).constData()) == 0);
    } else if (runtime != "unset") {
        QVERIFY(makeFolder(runtimePath, mode_t(runtime.toInt(nullptr, 8))));
    }
    // "link" points at "config" by a relative path, so paths through it reach the same store by
    // another spelling.
    QVERIFY(QDir().mkpath(m_dir->filePath("config/Orvessa")) &&
            QFile::link("config", m_dir->filePath("link")));
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    runtime == "unset" ? qunsetenv("XDG_RUNTIME_DIR")
                       : qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath("cache")));
    // One folder per store, however its path is spelt.
    const QString folder = RunningCopy::defaultFolder(m_dir->filePath("config/Orvessa/settings.sqlite"));
    const QString viaLink =
        RunningCopy::defaultFolder(m_dir->filePath("link/../link/Orvessa/settings.sqlite"));
    const QString otherStore = RunningCopy::defaultFolder(m_dir->filePath("other/Orvessa/settings.sqlite"));
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemporary);

    // defaultFolder returns a per-store folder inside the chosen one, so section('/', 0, -2) drops
    // its last part to compare the parent. With no private choice the result is empty, and so is
    // its section.
    const QString expected = chosen == "runtime" ? runtimePath + "/deckwright"
                             : chosen == "cache" ? m_dir->filePath("cache/deckwright/running")
                                                 : QString();
    QCOMPARE(folder.section('/', 0, -2), expected);
    if (!expected.isEmpty()) {
        // The per-store folder is made 0700; the store reached through "link/../link" gets the
        // same folder, and another store a sibling under the same parent.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(viaLink, folder);
        QVERIFY(otherStore != folder && otherStore.section('/', 0, -2) == expected);
    }
}

QTEST_GUILESS_MAIN(TestRunningCopy)
#include "support/Files.h"
#include "test_running_copy.moc"
