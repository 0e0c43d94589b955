#include "shell/RunningCopy.h"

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
using Claim = RunningCopy::Claim;
using namespace std::chrono_literals;

namespace {

bool makeFolder(const QString& path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What a copy killed while it listened leaves behind: a socket file that nobody answers on.
bool leaveDeadSocket(const QString& path)
{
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
    FirstCopyThread(const QString& store, const QString& folder) : m_copy(new RunningCopy(store, folder))
    {
        m_copy->moveToThread(&m_thread);
        QObject::connect(
            m_copy, &RunningCopy::activationRequested, m_copy, [this] { ++m_activations; },
            Qt::DirectConnection);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_copy, [this] { m_claim = m_copy->claim(); }, Qt::BlockingQueuedConnection);
    }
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
    void oneCopyPerStore_data();
    void oneCopyPerStore();
    void secondStartHandsOverToTheFirst();
    void leftoversOfAKilledCopyNeverBlock_data();
    void leftoversOfAKilledCopyNeverBlock();
    void aHolderThatDoesNotAnswerIsNotTakenOver();
    void privateFolder_data();
    void privateFolder();
    void defaultFolder_data();
    void defaultFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_store;
};

void TestRunningCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath("endpoint");
    QVERIFY(makeFolder(m_folder, 0700));
    m_store = m_dir->filePath("config/Orvessa/settings.sqlite");
}

void TestRunningCopy::firstCopyHoldsThePlanUntilItEnds()
{
    QVERIFY(!RunningCopy::isRunning(m_store, m_folder));
    {
        RunningCopy copy(m_store, m_folder);
        QCOMPARE(copy.claim(), Claim::First);
        QVERIFY(RunningCopy::isRunning(m_store, m_folder));
        QCOMPARE(modeOf(copy.lockPath()), mode_t(0600));
    }
    QVERIFY(!RunningCopy::isRunning(m_store, m_folder));
    RunningCopy next(m_store, m_folder);
    QCOMPARE(next.claim(), Claim::First);
}

void TestRunningCopy::oneCopyPerStore_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("sameStore");
    QTest::newRow("another XDG_CONFIG_HOME") << "other/Orvessa/settings.sqlite" << false;
    QTest::newRow("the same store through a link") << "linked/Orvessa/settings.sqlite" << true;
    QTest::newRow("the same store, spelt with ..") << "config/../config/Orvessa/settings.sqlite" << true;
}

void TestRunningCopy::oneCopyPerStore()
{
    QFETCH(QString, other);
    QFETCH(bool, sameStore);
    QVERIFY(QDir().mkpath(m_dir->filePath("config/Orvessa")));
    QVERIFY(QFile::link(m_dir->filePath("config"), m_dir->filePath("linked")));
    RunningCopy copy(m_store, m_folder);
    QCOMPARE(copy.claim(), Claim::First);
    QCOMPARE(RunningCopy::isRunning(m_dir->filePath(other), m_folder), sameStore);
    RunningCopy second(m_dir->filePath(other), m_folder);
    second.setAnswerTimeout(200ms);
    QCOMPARE(second.claim(), sameStore ? Claim::NoAnswer : Claim::First);
}

void TestRunningCopy::secondStartHandsOverToTheFirst()
{
    FirstCopyThread first(m_store, m_folder);
    QCOMPARE(first.claim(), Claim::First);
    for (int start = 1; start <= 2; ++start) {
        RunningCopy second(m_store, m_folder);
        QCOMPARE(second.claim(), Claim::HandedOver);
        QCOMPARE(first.activations(), start);
    }
    QVERIFY(RunningCopy::isRunning(m_store, m_folder));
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
    RunningCopy copy(m_store, m_folder);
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
    QCOMPARE(copy.claim(), Claim::First);
    RunningCopy second(m_store, m_folder);
    second.setAnswerTimeout(200ms);
    // The first copy answers only from its event loop, which this test does not run.
    QCOMPARE(second.claim(), Claim::NoAnswer);
}

void TestRunningCopy::aHolderThatDoesNotAnswerIsNotTakenOver()
{
    RunningCopy probe(m_store, m_folder);
    const int fd = ::open(QFile::encodeName(probe.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QVERIFY(leaveDeadSocket(probe.socketPath()));

    RunningCopy copy(m_store, m_folder);
    copy.setAnswerTimeout(300ms);
    QCOMPARE(copy.claim(), Claim::NoAnswer);
    QVERIFY(RunningCopy::isRunning(m_store, m_folder));
    ::close(fd);
    QVERIFY(!RunningCopy::isRunning(m_store, m_folder));
}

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
        ok = makeFolder(path, mode_t(kind.toInt(nullptr, 8)));
    }
    QVERIFY(ok);
    QCOMPARE(RunningCopy::isPrivateFolder(path), isPrivate);
    RunningCopy copy(m_store, path);
    QCOMPARE(copy.claim(), claim);
    QCOMPARE(RunningCopy::isRunning(m_store, path), claim == Claim::First);
}

void TestRunningCopy::defaultFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("cache");
    // "runtime", "cache" or "" for none at all.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("private runtime folder") << "0700" << "0700" << "runtime";
    QTest::newRow("runtime folder open to others") << "0755" << "0700" << "cache";
    QTest::newRow("runtime folder is a link") << "link" << "0700" << "cache";
    // Someone else's name in the temporary folder no longer matters at all.
    QTest::newRow("no runtime folder, temporary planted") << "unset" << "0700" << "cache";
    QTest::newRow("no runtime folder, cache not yet made") << "unset" << "missing" << "cache";
    QTest::newRow("cache open to others") << "unset" << "0777" << "";
}

void TestRunningCopy::defaultFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(QString, chosen);
    const QString runtimePath = m_dir->filePath("runtime");
    const QString cachePath = m_dir->filePath("cache");
    const QString temporary = m_dir->filePath("tmp");
    QVERIFY(makeFolder(temporary, 01777));
    QVERIFY(makeFolder(temporary + QStringLiteral("/deckwright-%1").arg(::getuid()), 0777));
    if (cache != "missing") {
        QVERIFY(makeFolder(cachePath, mode_t(cache.toInt(nullptr, 8))));
    }
    if (runtime == "link") {
        QVERIFY(::symlink(QFile::encodeName(m_folder).constData(),
                          QFile::encodeName(runtimePath).constData()) == 0);
    } else if (runtime != "unset") {
        QVERIFY(makeFolder(runtimePath, mode_t(runtime.toInt(nullptr, 8))));
    }
    const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")};
    runtime == "unset" ? qunsetenv("XDG_RUNTIME_DIR")
                       : qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cachePath));
    const QString folder = RunningCopy::defaultFolder();
    qputenv("XDG_RUNTIME_DIR", saved[0]);
    qputenv("TMPDIR", saved[1]);
    qputenv("XDG_CACHE_HOME", saved[2]);

    const QString expected = chosen == "runtime" ? runtimePath + "/deckwright"
                             : chosen == "cache" ? cachePath + "/deckwright/running"
                                                 : QString();
    QCOMPARE(folder, expected);
    if (!expected.isEmpty()) {
        QCOMPARE(modeOf(expected), mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(TestRunningCopy)
#include "test_running_copy.moc"
