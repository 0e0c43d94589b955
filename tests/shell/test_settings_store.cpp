/*
 * Exercises SettingsStore, which keeps values under an application, a section and a key in an
 * SQLite file and reports failures by throwing StoreError. The tests cover exact round trips,
 * defaults for missing entries, two stores sharing one file, the default path, recovery once an
 * unreachable or read-only location is freed, moving a damaged file aside, private file modes,
 * refusal of a store others can control, and use by a second user. queryOne inspects the file
 * through a connection of its own, WriteBlock makes a path refuse writes for a while, and get and
 * save fix the application and section so tests name only keys.
 */
#include "shell/SettingsStore.h"
#include "support/Files.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace deckwright;
using deckwright::test::readFile;
using deckwright::test::writeFile;

namespace {

// Runs SQL on the file through a connection of its own, as another program would.
QString queryOne(const QString& path, const char* sql)
{
    // db is closed even when opening fails, since SQLite can hand back a handle then too;
    // finalizing or closing a null pointer does nothing. The result stays empty when opening,
    // preparing or stepping fails or no row comes back.
    sqlite3* db = nullptr;
    QString result;
    // Opened without SQLITE_OPEN_CREATE, so a missing file gives an empty result instead of being
    // created. Only the first column of the first row is read.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Makes a file or folder refuse writes for as long as it lives. Tests often run as root,
// who ignores permission bits, so there the immutable attribute does the job instead.
class WriteBlock
{
public:
    // m_active tells whether the block took hold; callers skip their test when it did not.
    explicit WriteBlock(const QString& path) : m_path(path)
    {
        if (::geteuid() == 0)
            m_active = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        else
            m_active = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~WriteBlock() { lift(); }
    WriteBlock(const WriteBlock&) = delete;
    WriteBlock& operator=(const WriteBlock&) = delete;

    bool active() const { return m_active; }
    // Gives the owner write back, or clears the immutable attribute under root; with m_active
    // false, further calls, the destructor's included, do nothing.
    void lift()
    {
        if (!m_active)
            return;
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_active = false;
    }

private:
    QString m_path;
    bool m_active = false;
};

// get and save always use kApplicationName and kProductTitle, so the tests name only the key.
QString get(const SettingsStore& store, const QString& key, const QString& defaultValue = {})
{
    return store.GetSetting(kApplicationName, kProductTitle, key, defaultValue);
}

void save(SettingsStore& store, const QString& key, const QString& value)
{
    store.SaveSetting(kApplicationName, kProductTitle, key, value);
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackExactly_data();
    void valuesComeBackExactly();
    void missingEntriesGiveTheDefault();
    void laterWriteReplacesEarlierWithoutCaching();
    void defaultFilePathFollowsXdgConfigHome_data();
    void defaultFilePathFollowsXdgConfigHome();
    void unreachableLocationFailsAndRecovers_data();
    void unreachableLocationFailsAndRecovers();
    void readOnlyFileKeepsItsContent();
    void damagedFileIsMovedAsideWhole_data();
    void damagedFileIsMovedAsideWhole();
    void lockedFileIsNotTakenForDamaged();
    void storeIsPrivateToItsUser_data();
    void storeIsPrivateToItsUser();
    void storeOthersControlIsRefusedUntouched_data();
    void storeOthersControlIsRefusedUntouched();
    void storeOfTheSecondUser_data();
    void storeOfTheSecondUser();
};

void TestSettingsStore::valuesComeBackExactly_data()
{
    // Values a store could alter on the way: line endings, characters outside the basic plane,
    // surrounding whitespace, an embedded NUL, the empty text, 1 MB, text shaped like SQL, and a
    // leading U+FEFF that must not be dropped.
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("Acme Widgets");
    QTest::newRow("lines with CR LF") << QStringLiteral("first\r\nsecond\r\n\r\nfourth\r\n");
    QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc");
    QTest::newRow("typographic apostrophe") << QStringLiteral("the customer\u2019s view");
    QTest::newRow("outside the basic plane") << QStringLiteral("rocket \U0001F680 launch");
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  padded \t ");
    // The explicit length keeps the NUL: "before" (6) plus the NUL (1) plus "after" (5) gives 12
    // characters.
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"before\0after", 12);
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("1 MB") << QString(1024 * 1024, QLatin1Char('x'));
    QTest::newRow("SQL-looking") << QStringLiteral("'); DROP TABLE settings; --");
    QTest::newRow("U+FEFF at the start") << QStringLiteral("\uFEFF## Schedule");
}

void TestSettingsStore::valuesComeBackExactly()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        SettingsStore store(path);
        save(store, QStringLiteral("FirstStatementMkt_0"), value);
        // A stored empty text is a value, not a missing entry.
        const QString read = get(store, QStringLiteral("FirstStatementMkt_0"), QStringLiteral("default"));
        // Comparing sizes first shows a value cut at the NUL or stripped of spaces as a plain
        // length difference.
        QCOMPARE(read.size(), value.size());
        QCOMPARE(read, value);
    }
    // And it survives a restart of the program.
    SettingsStore reopened(path);
    QCOMPARE(get(reopened, QStringLiteral("FirstStatementMkt_0"), QStringLiteral("default")), value);
}

void TestSettingsStore::missingEntriesGiveTheDefault()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.sqlite")));
    QVERIFY(get(store, QStringLiteral("Company Name")).isEmpty());
    // A missing key gives the default passed in, and with no default an empty text.
    QCOMPARE(get(store, QStringLiteral("ShowAgain"), QStringLiteral("0")), QStringLiteral("0"));

    // The same key under another application or section is another entry.
    store.SaveSetting(QStringLiteral("Other"), kProductTitle, QStringLiteral("Company Name"),
                      QStringLiteral("theirs"));
    store.SaveSetting(kApplicationName, QStringLiteral("Other"), QStringLiteral("Company Name"),
                      QStringLiteral("theirs"));
    // The two entries saved above differ only in application or section, so the key under this
    // pair is still missing.
    QVERIFY(get(store, QStringLiteral("Company Name")).isEmpty());
    // Keys are matched exactly.
    save(store, QStringLiteral("ShowAgain"), QStringLiteral("1"));
    QCOMPARE(get(store, QStringLiteral("showagain"), QStringLiteral("0")), QStringLiteral("0"));
}

// Each store must read the file on every get, since the other store's write shows at once.
void TestSettingsStore::laterWriteReplacesEarlierWithoutCaching()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    // Two stores on one file stand for two copies of the program sharing the settings.
    SettingsStore first(path);
    SettingsStore second(path);
    save(first, QStringLiteral("Marketing Plan"), QStringLiteral("Spring"));
    QCOMPARE(get(second, QStringLiteral("Marketing Plan")), QStringLiteral("Spring"));
    save(second, QStringLiteral("Marketing Plan"), QStringLiteral("Autumn"));
    QCOMPARE(get(first, QStringLiteral("Marketing Plan")), QStringLiteral("Autumn"));
    save(second, QStringLiteral("Marketing Plan"), QStringLiteral("Autumn"));
    // Saving the same key again replaces its row; the table holds one row, not two.
    QCOMPARE(queryOne(path, "SELECT count(*) FROM settings"), QStringLiteral("1"));
    // The file uses SQLite's write-ahead log, which lets one connection read while another writes.
    QCOMPARE(queryOne(path, "PRAGMA journal_mode"), QStringLiteral("wal"));
}

void TestSettingsStore::defaultFilePathFollowsXdgConfigHome_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    // As the XDG base directory rules say, an empty XDG_CONFIG_HOME counts as unset and gives
    // .config in the home folder.
    QTest::newRow("set") << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/Orvessa/settings.sqlite");
    QTest::newRow("empty") << QByteArray("") << home + QStringLiteral("/.config/Orvessa/settings.sqlite");
    QTest::newRow("unset") << QByteArray() << home + QStringLiteral("/.config/Orvessa/settings.sqlite");
}

void TestSettingsStore::defaultFilePathFollowsXdgConfigHome()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // qgetenv cannot tell an unset variable from an empty one, so wasSet decides whether to
    // restore or remove it.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    const QString path = SettingsStore::defaultFilePath();
    // The environment is put back before comparing, since a failing QCOMPARE returns at once and
    // would leave it changed for later tests.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(path, expected);
}

void TestSettingsStore::unreachableLocationFailsAndRecovers_data()
{
    QTest::addColumn<bool>("blockWithFile");
    QTest::newRow("folder is a file") << true;
    QTest::newRow("folder refuses writes") << false;
}

void TestSettingsStore::unreachableLocationFailsAndRecovers()
{
    QFETCH(bool, blockWithFile);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Orvessa"));
    const QString path = folder + QStringLiteral("/settings.sqlite");
    // Only the read-only-folder row needs a block; the optional keeps it alive to the end, so the
    // folder is writable again before the temporary folder goes.
    std::optional<WriteBlock> block;
    if (blockWithFile) {
        QVERIFY(writeFile(folder, "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        block.emplace(folder);
        if (!block->active())
            QSKIP("cannot make a folder read-only here");
    }

    // Making the store does not fail; the error shows on first use, by get and save alike.
    SettingsStore store(path);
    QVERIFY_THROWS_EXCEPTION(StoreError, get(store, QStringLiteral("Company Name")));
    try {
        save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
        QFAIL("a write that could not be stored was reported as done");
    } catch (const StoreError& error) {
        // A save that cannot be stored must throw, with a message, instead of returning as if
        // done.
        QVERIFY(qstrlen(error.what()) > 0);
    }
    // An unreachable location is not mistaken for a damaged file: nothing is moved aside.
    QVERIFY(store.movedAsideTo().isEmpty());

    // Once the cause is gone, the next change is stored by the same store.
    if (blockWithFile)
        QVERIFY(QFile::remove(folder));
    else
        block->lift();
    // The same store object stores the change once the cause is gone, so it keeps no failed state
    // from earlier attempts.
    save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
    QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Acme"));
    QVERIFY(QFile::exists(path));
}

void TestSettingsStore::readOnlyFileKeepsItsContent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        SettingsStore store(path);
        save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
    }
    // These bytes let the test prove the refused write left the file untouched.
    const QByteArray before = readFile(path);
    WriteBlock block(path);
    if (!block.active())
        QSKIP("cannot make a file read-only here");

    SettingsStore store(path);
    // A file that can be read but not written opens normally, keeps its value and is not moved
    // aside.
    QVERIFY(store.movedAsideTo().isEmpty());
    QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Acme"));
    QVERIFY_THROWS_EXCEPTION(StoreError, save(store, QStringLiteral("Company Name"), QStringLiteral("Beta")));
    QCOMPARE(readFile(path), before);
    // No file with "corrupt" in its name, the pattern of a file moved aside, was made beside it.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*corrupt*")}), QStringList());

    block.lift();
    save(store, QStringLiteral("Company Name"), QStringLiteral("Beta"));
    QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Beta"));
}

void TestSettingsStore::damagedFileIsMovedAsideWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withLog");

    // Fixed bytes from a formula, the same on every run, so a failure repeats.
    QByteArray random(40000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << random << false;
    QTest::newRow("text file") << QByteArray("Company Name=Acme\r\n") << false;
    QTest::newRow("random bytes with a log beside") << random << true;

    // A real store whose header is intact but whose pages were overwritten: first all pages
    // after the first, then only the page of the key index, which the schema still names.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        // Eight values of 3000 characters make the file span several pages, so pages after the
        // first can be overwritten.
        SettingsStore store(path);
        for (int i = 0; i < 8; ++i)
            save(store, QStringLiteral("FirstStatementMkt_%1").arg(i), QString(3000, QLatin1Char('s')));
    }
    const QByteArray sound = readFile(path);
    // Both read from the sound file: the page size, and the root page of the key index, which
    // SQLite numbers from 1.
    const int pageSize = queryOne(path, "PRAGMA page_size").toInt();
    const int indexPage = queryOne(path, "SELECT rootpage FROM sqlite_master WHERE type = 'index'").toInt();
    // More than three pages keeps both overwrites partial and the index page inside the file.
    QVERIFY(pageSize > 0 && indexPage > 1 && sound.size() > 3 * pageSize);

    QByteArray tablePages = sound;
    // The first page, which holds the header and the schema, stays; every later byte becomes 0xA5.
    tablePages.replace(pageSize, sound.size() - pageSize, QByteArray(sound.size() - pageSize, char(0xA5)));
    QTest::newRow("pages overwritten") << tablePages << false;
    QByteArray indexPageOnly = sound;
    // Page n starts at (n - 1) * pageSize; with 4096-byte pages and index root page 3, bytes 8192
    // to 12287 are overwritten.
    indexPageOnly.replace((indexPage - 1) * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
    QTest::newRow("index page overwritten") << indexPageOnly << false;
}

void TestSettingsStore::damagedFileIsMovedAsideWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withLog);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    QVERIFY(writeFile(path, content));
    const QByteArray log = "leftover log of the damaged file";
    if (withLog)
        QVERIFY(writeFile(path + QStringLiteral("-wal"), log));

    SettingsStore store(path);
    const QString aside = store.movedAsideTo();
    // The damaged file is renamed in its own folder to settings.sqlite.corrupt- followed by eight
    // digits, a dash and six digits.
    QVERIFY(QRegularExpression(QStringLiteral("^settings\\.sqlite\\.corrupt-\\d{8}-\\d{6}$"))
                .match(QFileInfo(aside).fileName())
                .hasMatch());
    QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(path).absolutePath());
    // It is moved whole: its bytes are unchanged, and a log beside it moves along under the new
    // name plus -wal.
    QCOMPARE(readFile(aside), content);
    if (withLog)
        QCOMPARE(readFile(aside + QStringLiteral("-wal")), log);

    // The new store starts empty and works.
    QVERIFY(get(store, QStringLiteral("Company Name")).isEmpty());
    save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
    QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Acme"));
    // Checked through a connection of its own, the new file is sound.
    QCOMPARE(queryOne(path, "PRAGMA integrity_check"), QStringLiteral("ok"));

    // A sound file is left where it is.
    SettingsStore again(path);
    QVERIFY(again.movedAsideTo().isEmpty());
    QCOMPARE(get(again, QStringLiteral("Company Name")), QStringLiteral("Acme"));
}

void TestSettingsStore::lockedFileIsNotTakenForDamaged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        SettingsStore store(path);
        save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
    }
    // Another program holding the file exclusively, longer than the store waits.
    sqlite3* holder = nullptr;
    // The holder keeps an exclusive lock for as long as its transaction stays open, so the store
    // can neither read nor write the file meanwhile.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    QCOMPARE(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);

    SettingsStore store(path);
    // A file the store cannot lock stays in place: busy is not taken for damaged.
    QVERIFY(store.movedAsideTo().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*corrupt*")}), QStringList());

    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Once the holder commits and closes, the same store reads the old value.
    QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Acme"));
}

void TestSettingsStore::storeIsPrivateToItsUser_data()
{
    // umask 0 shows the modes do not depend on the umask; oldOpenStore first builds a store in a
    // 0755 folder with files readable by all.
    QTest::addColumn<mode_t>("umask");
    QTest::addColumn<bool>("oldOpenStore");
    // Where "config", a link of the user's own, leads: relative to its folder, or below the test's
    // folder when it begins with "/". The target is missing, so the first run makes it.
    QTest::addColumn<QString>("configLink");
    QTest::newRow("first run") << mode_t(022) << false << QString();
    QTest::newRow("first run, permissive umask") << mode_t(0) << false << QString();
    QTest::newRow("store readable by all from before") << mode_t(022) << true << QString();
    QTest::newRow("first run, folder linked by a dotfile manager")
        << mode_t(022) << false << "dotfiles/config";
    QTest::newRow("first run, folder linked in full") << mode_t(022) << false << "/var/home/./config";
}

void TestSettingsStore::storeIsPrivateToItsUser()
{
    QFETCH(mode_t, umask);
    QFETCH(bool, oldOpenStore);
    QFETCH(QString, configLink);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Orvessa"));
    const QString path = folder + QStringLiteral("/settings.sqlite");
    // The link is made first: a relative target is read from the link's own folder, the test's
    // folder, and an absolute one is placed under that folder, where "./" leaves it unnormalized.
    // Neither target exists yet.
    if (!configLink.isEmpty())
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("var/home")) &&
                QDir(dir.path()).mkpath(QStringLiteral("dotfiles")) &&
                QFile::link(configLink.startsWith(QLatin1Char('/')) ? dir.path() + configLink : configLink,
                            dir.filePath(QStringLiteral("config"))));
    if (oldOpenStore) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        {
            SettingsStore store(path);
            save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            // Each name is written back with its own bytes, so all three exist for the chmod that
            // opens them to all for reading.
            QVERIFY(writeFile(path + QLatin1String(suffix), readFile(path + QLatin1String(suffix))));
            QCOMPARE(::chmod(QFile::encodeName(path + QLatin1String(suffix)).constData(), 0644), 0);
        }
    }
    // The umask under test governs the files and folders the stores make.
    const mode_t saved = ::umask(umask);
    {
        SettingsStore store(path);
        // A second store keeps the log and shared memory open while the first writes.
        SettingsStore second(path);
        save(store, QStringLiteral("FirstStatementMkt_0"), QStringLiteral("confidential"));
        QCOMPARE(get(second, QStringLiteral("FirstStatementMkt_0")), QStringLiteral("confidential"));
        // canonicalFilePath follows links, so lstat reports the mode of the folder or file
        // actually reached; a missing entry gives 0.
        const auto modeOf = [](const QString& entry) {
            struct stat status = {};
            const QByteArray real = QFile::encodeName(QFileInfo(entry).canonicalFilePath());
            return ::lstat(real.constData(), &status) == 0 ? status.st_mode & 07777 : 0;
        };
        ::umask(saved);
        // The umask was put back just above, before any check, since a failing QCOMPARE returns at
        // once. Folder and files end at 0700 and 0600 even over an earlier 0755 folder and 0644
        // files; in link rows "config" resolves to the link's target, which the store made.
        QCOMPARE(modeOf(folder), mode_t(0700));
        // A missing parent is made private too; one that was there is not ours to change.
        if (!oldOpenStore)
            QCOMPARE(modeOf(dir.filePath(QStringLiteral("config"))), mode_t(0700));
        for (const char* suffix : {"", "-wal", "-shm"})
            QCOMPARE(modeOf(path + QLatin1String(suffix)), mode_t(0600));
        // Tightening the modes keeps the earlier value readable.
        if (oldOpenStore)
            QCOMPARE(get(store, QStringLiteral("Company Name")), QStringLiteral("Acme"));
    }
    ::umask(saved);
}

void TestSettingsStore::storeOthersControlIsRefusedUntouched_data()
{
    // plant names what the row sets up, named the path part the error must name, needsSecondUser
    // whether a second account is needed.
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("needsSecondUser");
    QTest::newRow("folder of another user") << "foreign folder"
                                            << "Orvessa" << true;
    QTest::newRow("store of another user") << "foreign store"
                                           << "settings.sqlite" << true;
    QTest::newRow("log of another user") << "foreign log"
                                         << "settings.sqlite-wal" << true;
    QTest::newRow("parent of another user") << "foreign parent"
                                            << "shared" << true;
    QTest::newRow("store is a link") << "store link"
                                     << "settings.sqlite" << false;
    QTest::newRow("folder is a link in a folder others can write") << "folder link"
                                                                   << "Orvessa" << false;
    QTest::newRow("folder is a link of another user") << "foreign folder link"
                                                      << "Orvessa" << true;
    QTest::newRow("folder open to another user through its ACL") << "acl folder"
                                                                 << "Orvessa" << false;
    QTest::newRow("folder writable by all") << "open folder"
                                            << "Orvessa" << false;
    QTest::newRow("store writable by all") << "open store"
                                           << "settings.sqlite" << false;
    QTest::newRow("parent writable by all, not sticky") << "open parent"
                                                        << "shared" << false;
}

void TestSettingsStore::storeOthersControlIsRefusedUntouched()
{
    QFETCH(QString, plant);
    QFETCH(QString, named);
    QFETCH(bool, needsSecondUser);
    // Rows needing another user skip, with the reason SecondUser gives, when it reports none
    // available.
    std::optional<SecondUser> other;
    if (needsSecondUser) {
        other.emplace();
        if (!other->available())
            QSKIP(qPrintable(other->skipReason()));
    }
    QTemporaryDir dir;
    const QString parent = dir.filePath(QStringLiteral("shared"));
    const QString folder = parent + QStringLiteral("/Orvessa");
    const QString path = folder + QStringLiteral("/settings.sqlite");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    // The folder starts 0700 and owned by the test's user, so only the plant makes it
    // unacceptable.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    {
        // A real store elsewhere holds "planted"; rows copy it in or link to it, and the snapshot
        // includes it so a write through a link would show.
        SettingsStore original(elsewhere + QStringLiteral("/settings.sqlite"));
        save(original, QStringLiteral("Company Name"), QStringLiteral("planted"));
    }
    const QString planted = elsewhere + QStringLiteral("/settings.sqlite");
    if (plant == "foreign folder" || plant == "foreign parent") {
        QVERIFY(other->give(plant == "foreign folder" ? folder : parent));
    } else if (plant == "foreign store" || plant == "foreign log") {
        QVERIFY(QFile::copy(planted, path));
        if (plant == "foreign log")
            QVERIFY(writeFile(path + QStringLiteral("-wal"), QByteArray()));
        QVERIFY(other->give(plant == "foreign log" ? path + QStringLiteral("-wal") : path));
    } else if (plant == "store link") {
        QVERIFY(QFile::link(planted, path));
    } else if (plant == "folder link" || plant == "foreign folder link") {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(elsewhere, folder));
        // The folder link lies either in a parent opened to all with the sticky bit, or is given
        // to the other user.
        QVERIFY(plant == "folder link" ? ::chmod(QFile::encodeName(parent).constData(), 01777) == 0
                                       : other->give(folder));
    } else if (plant == "acl folder") {
        // The ACL grants another user id rwx while the mode bits stay 0700.
        QCOMPARE(QProcess::execute(QStringLiteral("setfacl"),
                                   {QStringLiteral("-m"), QStringLiteral("u:12345:rwx"), folder}),
                 0);
    } else if (plant == "open folder" || plant == "open parent") {
        QCOMPARE(::chmod(QFile::encodeName(plant == "open folder" ? folder : parent).constData(), 0777), 0);
    } else if (plant == "open store") {
        QVERIFY(QFile::copy(planted, path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    }
    // For each entry that exists, records its path, mode, owner and bytes in hex; lstat reads a
    // link itself, not its target.
    const auto snapshot = [&] {
        QStringList entries;
        for (const QString& entry : {parent, folder, path, path + QStringLiteral("-wal"), planted}) {
            struct stat status = {};
            if (::lstat(QFile::encodeName(entry).constData(), &status) == 0)
                entries << QStringLiteral("%1 %2 %3 %4")
                               .arg(entry)
                               .arg(status.st_mode)
                               .arg(status.st_uid)
                               .arg(QString::fromLatin1(readFile(entry).toHex()));
        }
        return entries;
    };
    const QStringList before = snapshot();

    SettingsStore store(path);
    // Both a read and a write are tried; each must throw StoreError, and returning normally fails
    // the row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                get(store, QStringLiteral("Company Name"));
            else
                save(store, QStringLiteral("Company Name"), QStringLiteral("victim's secret"));
            QFAIL("a store that others control was used");
        } catch (const StoreError& error) {
            // The error must name the part as "/" plus the name and then a space, comma or colon,
            // so for "settings.sqlite" a message naming only "/settings.sqlite-wal" does not
            // match, "-" being outside the set.
            const QRegularExpression naming(
                QStringLiteral("/%1[ ,:]").arg(QRegularExpression::escape(named)));
            QVERIFY2(QString::fromUtf8(error.what()).contains(naming), error.what());
        }
    }
    // Refusal leaves every entry as it was: same modes, owners and bytes, and no new log beside
    // the store.
    QCOMPARE(snapshot(), before);
}

void TestSettingsStore::storeOfTheSecondUser_data()
{
    // status is the child's expected exit: 0 when the save succeeds, 1 when it throws StoreError.
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("status");
    QTest::newRow("the user's private group") << "private" << 0;
    QTest::newRow("the user's group with another member") << "shared private" << 1;
    QTest::newRow("a group of other users") << "users" << 1;
    QTest::newRow("a user namespace, where root's folders show as the overflow user") << "namespace" << 0;
}

// Run as another user than root: their folder may be group-writable for a group of their own
// alone, and root's folders may show as the overflow user.
void TestSettingsStore::storeOfTheSecondUser()
{
    QFETCH(QString, group);
    QFETCH(int, status);
    SecondUser other;
    if (!other.available())
        QSKIP(qPrintable(other.skipReason()));
    // Adding the daemon account to the second user's group means that group no longer holds the
    // user alone.
    if (group == "shared private")
        QCOMPARE(QProcess::execute(QStringLiteral("gpasswd"),
                                   {QStringLiteral("-a"), QStringLiteral("daemon"),
                                    QString::fromLocal8Bit(::getpwuid(other.uid())->pw_name)}),
                 0);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("Orvessa")));
    // The test's folder is opened so the second user can reach the store's folder inside it.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0 &&
            ::mkdir(folder.constData(), 0770) == 0);
    // The "users" row gives the folder group 100, the others the second user's own group; the
    // namespace row takes group write away.
    QCOMPARE(::chown(folder.constData(), other.uid(), group == "users" ? 100 : other.gid()), 0);
    QCOMPARE(::chmod(folder.constData(), group == "namespace" ? 0700 : 0770), 0);
    // The lambda's return value is the child's exit status: 0 saved, 1 StoreError, 3 when no user
    // namespace could be set up.
    const pid_t child = other.runAs([&] {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        const QByteArray uid = QByteArray::number(::getuid());
        // A process that changed its user may not write its own /proc files until it says so.
        if (group == "namespace" &&
            (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::unshare(CLONE_NEWUSER) != 0 ||
             !map.open(QIODevice::WriteOnly) || map.write(uid + ' ' + uid + " 1\n") <= 0 || !map.flush()))
            return 3;
        // In the namespace only the user's own id is mapped, so folders of root and others show as
        // the overflow user.
        SettingsStore store(QFile::decodeName(folder) + QStringLiteral("/settings.sqlite"));
        try {
            save(store, QStringLiteral("Company Name"), QStringLiteral("Acme"));
            return 0;
        } catch (const StoreError&) {
            return 1;
        }
    });
    int result = -1;
    QCOMPARE(::waitpid(child, &result, 0), child);
    // Exit 3 means no namespace could be made here, so the row is skipped instead of failed.
    if (WEXITSTATUS(result) == 3)
        QSKIP("no user namespace can be made here");
    QCOMPARE(WEXITSTATUS(result), status);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
