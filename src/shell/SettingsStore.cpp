#include "shell/SettingsStore.h"

#include "shell/PrivatePaths.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace deckwright {

namespace {

// Another copy of the program may hold the write lock for a moment; waiting this long covers
// any write it can make, even of a very long statement, while a lock held longer than that
// is reported instead of freezing the window.
constexpr int kBusyTimeoutMs = 5000;

const char* const kSelectSql =
    "SELECT value FROM settings WHERE application = ?1 AND section = ?2 AND key = ?3";
const char* const kUpsertSql =
    "INSERT INTO settings(application, section, key, value) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(application, section, key) DO UPDATE SET value = excluded.value";

bool isCorruption(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What identifies one file on disk, so that a file replaced behind our back is not taken for
// the one we examined.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QByteArray& path)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

bool exists(const QByteArray& path)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0;
}

// Why a connection could not be made ready: SQLite's own text, and whether the file itself is
// damaged (as opposed to locked, read-only or out of reach).
struct OpenFailure
{
    std::string message;
    bool corrupt = false;
};

OpenFailure failureOf(sqlite3* db, int code)
{
    return {sqlite3_errmsg(db), isCorruption(code)};
}

// Runs a statement that returns at most one text row; the row's text lands in *firstRow.
int runPragma(sqlite3* db, const char* sql, std::string* firstRow = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code != SQLITE_OK)
        return code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        if (firstRow && firstRow->empty()) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            *firstRow = text ? text : "";
        }
    }
    sqlite3_finalize(statement);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// Brings a freshly opened connection to the state every call relies on. A file that is not
// a database, or whose pages no longer hold together, is reported as corrupt; anything else
// (busy, read-only, I/O) is an ordinary failure that a later call may overcome.
std::optional<OpenFailure> prepareConnection(sqlite3* db, sqlite3_stmt** select, sqlite3_stmt** upsert)
{
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // In WAL mode a commit is one append to the log: a process killed at any moment leaves
    // either the whole write or none of it, and readers never block the writer. NORMAL syncs
    // the log at checkpoints rather than at every keystroke; a power cut can therefore undo
    // the last few keystrokes, but never damage the file, and typing never waits for the disk.
    int code = runPragma(db, "PRAGMA synchronous=NORMAL");
    if (code == SQLITE_OK)
        code = runPragma(db, "PRAGMA journal_mode=WAL");
    if (code != SQLITE_OK)
        return failureOf(db, code);

    std::string verdict;
    code = runPragma(db, "PRAGMA quick_check", &verdict);
    if (code != SQLITE_OK)
        return failureOf(db, code);
    if (verdict != "ok")
        return OpenFailure{verdict, true};

    code = runPragma(db, "CREATE TABLE IF NOT EXISTS settings("
                         "application TEXT NOT NULL, section TEXT NOT NULL, key TEXT NOT NULL, "
                         "value TEXT NOT NULL, PRIMARY KEY(application, section, key))");
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v3(db, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT, select, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, upsert, nullptr);
    if (code != SQLITE_OK)
        return failureOf(db, code);
    return std::nullopt;
}

// Binds text with its exact length, so embedded NULs and trailing spaces survive and a value
// too long for SQLite is refused rather than cut. A null pointer would bind SQL NULL, which
// the schema rejects, so an empty text is bound as "". The bytes must outlive the step; the
// guard below clears the bindings before they go.
bool bindText(sqlite3_stmt* statement, int index, const QByteArray& utf8)
{
    return sqlite3_bind_text64(statement, index, utf8.isNull() ? "" : utf8.constData(),
                               static_cast<sqlite3_uint64>(utf8.size()), SQLITE_STATIC,
                               SQLITE_UTF8) == SQLITE_OK;
}

// Leaves a reused statement ready for its next use whatever way the call ends.
class StatementReset
{
public:
    explicit StatementReset(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementReset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// A name beside the damaged file that says when it was set aside and is not taken yet.
QString asideName(const QString& filePath)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = filePath + QStringLiteral(".corrupt-") + stamp;
    for (int number = 1;; ++number) {
        const QString candidate = number == 1 ? base : base + QLatin1Char('-') + QString::number(number);
        const QByteArray encoded = QFile::encodeName(candidate);
        if (!exists(encoded) && !exists(encoded + "-wal") && !exists(encoded + "-shm"))
            return candidate;
    }
}

// Moves the damaged file and its log and shared-memory files to the name given. A log left
// behind would be replayed into the new store, so either all of them move or none does.
bool moveWithCompanions(const QByteArray& from, const QByteArray& to)
{
    std::vector<const char*> moved;
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const QByteArray source = from + suffix;
        if (suffix[0] != '\0' && !exists(source))
            continue;
        if (::rename(source.constData(), (to + suffix).constData()) != 0) {
            for (const char* done : moved)
                ::rename((to + done).constData(), (from + done).constData());
            return false;
        }
        moved.push_back(suffix);
    }
    return true;
}

// The store holds every keystroke, deleted text included in its log, so only its user may
// read it: the folder 0700 and the file 0600. SQLite gives the log and shared-memory files the
// mode of the database file, so a file made 0600 here before SQLite first opens it keeps all
// three private from the start. Anything someone else owns or may change is refused before a
// byte is written, as is a link at the store itself, which could lead the writes anywhere.
// Links on the way to the folder are the user's own business (a linked ~/.config, a home under
// a linked /home) and are followed when they are the user's or root's and nobody else can
// replace them; the path returned has them resolved, so SQLite, which refuses every link, can
// open it. Throws StoreError.
QString makePrivate(const QString& givenPath)
{
    QString filePath;
    try {
        const QString folder = followOwnLinks(QFileInfo(givenPath).absolutePath());
        filePath = QDir(folder).filePath(QFileInfo(givenPath).fileName());
        makePrivateFolder(folder);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            makePrivateFileIfPresent(filePath + QLatin1String(suffix));
        }
    } catch (const UnsafePathError& error) {
        throw StoreError(error.what());
    }
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // When the file cannot be made here, SQLite's own attempt reports why in its words.
    if (fd >= 0) {
        ::close(fd);
    }
    // SQLite makes the log and shared-memory files with the store's mode. Made while the user
    // had the store read-only, they would refuse every write after the user made it writable
    // again; they are the store's companions and follow its owner's write permission. The folder
    // is private by now, so nobody can swap them between the look and the change.
    struct stat store = {};
    if (::stat(QFile::encodeName(filePath).constData(), &store) == 0 && (store.st_mode & S_IWUSR) != 0) {
        for (const char* suffix : {"-wal", "-shm"}) {
            const QByteArray companion = QFile::encodeName(filePath + QLatin1String(suffix));
            struct stat status = {};
            if (::lstat(companion.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
                (status.st_mode & S_IWUSR) == 0) {
                ::chmod(companion.constData(), (status.st_mode & 07777) | S_IWUSR);
            }
        }
    }
    return filePath;
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath) : m_filePath(filePath)
{
    try {
        openIfClosed();
    } catch (const StoreError&) {
        // Reported by the first read or write, which tries again.
    }
}

SettingsStore::~SettingsStore()
{
    close();
}

QString SettingsStore::defaultFilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QLatin1Char('/') + kApplicationName + QStringLiteral("/settings.sqlite");
}

void SettingsStore::close() const
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_close(m_db);
    m_select = nullptr;
    m_upsert = nullptr;
    m_db = nullptr;
}

void SettingsStore::openIfClosed() const
{
    if (m_db)
        return;

    const QString filePath = makePrivate(m_filePath);
    const QByteArray path = QFile::encodeName(filePath);

    // A second round follows only after a damaged file was moved aside.
    for (int round = 0;; ++round) {
        const std::optional<FileIdentity> examined = identityOf(path);
        sqlite3* db = nullptr;
        const int code =
            sqlite3_open_v2(path.constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (code != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            sqlite3_close(db);
            throw StoreError(message);
        }
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* upsert = nullptr;
        const std::optional<OpenFailure> failure = prepareConnection(db, &select, &upsert);
        if (!failure) {
            m_db = db;
            m_select = select;
            m_upsert = upsert;
            return;
        }
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        if (failure->corrupt) {
            // Closing would otherwise copy the log into the damaged file, and that file is
            // kept exactly as it was found.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        sqlite3_close(db);
        if (!failure->corrupt || round > 0)
            throw StoreError(failure->message);

        // Another copy of the program may have replaced the file meanwhile; then the file
        // now in place is not the one found damaged, and it is examined afresh.
        if (examined && identityOf(path) != examined)
            continue;
        const QString aside = asideName(filePath);
        if (!moveWithCompanions(path, QFile::encodeName(aside)))
            throw StoreError(failure->message);
        m_movedAsideTo = aside;
    }
}

void SettingsStore::openForWriting()
{
    // A file found read-only may have been made writable since; open it anew to find out.
    if (m_db && sqlite3_db_readonly(m_db, "main") == 1)
        close();
    openIfClosed();
}

QString SettingsStore::GetSetting(const QString& application, const QString& section, const QString& key,
                                  const QString& defaultValue) const
{
    return FindSetting(application, section, key).value_or(defaultValue);
}

std::optional<QString> SettingsStore::FindSetting(const QString& application, const QString& section,
                                                  const QString& key) const
{
    openIfClosed();
    const QByteArray applicationBytes = application.toUtf8();
    const QByteArray sectionBytes = section.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    StatementReset reset(m_select);
    if (!bindText(m_select, 1, applicationBytes) || !bindText(m_select, 2, sectionBytes) ||
        !bindText(m_select, 3, keyBytes))
        throw StoreError(sqlite3_errmsg(m_db));
    const int code = sqlite3_step(m_select);
    if (code == SQLITE_DONE)
        return std::nullopt;
    if (code != SQLITE_ROW)
        throw StoreError(sqlite3_errmsg(m_db));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0));
    const int length = sqlite3_column_bytes(m_select, 0);
    if (!text && sqlite3_errcode(m_db) == SQLITE_NOMEM)
        throw StoreError(sqlite3_errmsg(m_db));
    // QString::fromUtf8 would drop a U+FEFF at the start of the value as if it were a byte
    // order mark; the value comes back exactly as it was stored.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return text ? decoder.decode(QByteArrayView(text, length)) : QStringLiteral("");
}

void SettingsStore::ChangeSettings(const QString& application, const QString& section,
                                   const std::vector<Change>& changes)
{
    openForWriting();
    // IMMEDIATE takes the write lock at once, so the transaction cannot fail half-way because
    // another copy of the program began writing in the meantime.
    if (runPragma(m_db, "BEGIN IMMEDIATE") != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(m_db));
    const auto fail = [&] {
        const std::string message = sqlite3_errmsg(m_db);
        runPragma(m_db, "ROLLBACK");
        throw StoreError(message);
    };
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM settings WHERE application = ?1 AND section = ?2 AND key = ?3",
                           -1, &prepared, nullptr) != SQLITE_OK)
        fail();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> remove(prepared, sqlite3_finalize);
    const QByteArray applicationBytes = application.toUtf8();
    const QByteArray sectionBytes = section.toUtf8();
    for (const auto& [key, value] : changes) {
        const QByteArray keyBytes = key.toUtf8();
        const QByteArray valueBytes = value.value_or(QString()).toUtf8();
        sqlite3_stmt* statement = value ? m_upsert : remove.get();
        StatementReset reset(statement);
        if (!bindText(statement, 1, applicationBytes) || !bindText(statement, 2, sectionBytes) ||
            !bindText(statement, 3, keyBytes) || (value && !bindText(statement, 4, valueBytes)) ||
            sqlite3_step(statement) != SQLITE_DONE)
            fail();
    }
    if (runPragma(m_db, "COMMIT") != SQLITE_OK)
        fail();
}

void SettingsStore::SaveSetting(const QString& application, const QString& section, const QString& key,
                                const QString& value)
{
    openForWriting();
    const QByteArray applicationBytes = application.toUtf8();
    const QByteArray sectionBytes = section.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray valueBytes = value.toUtf8();
    StatementReset reset(m_upsert);
    if (!bindText(m_upsert, 1, applicationBytes) || !bindText(m_upsert, 2, sectionBytes) ||
        !bindText(m_upsert, 3, keyBytes) || !bindText(m_upsert, 4, valueBytes) ||
        sqlite3_step(m_upsert) != SQLITE_DONE)
        throw StoreError(sqlite3_errmsg(m_db));
}

} // namespace deckwright
