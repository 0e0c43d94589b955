// Times what one keystroke costs the settings store: the whole statement written through
// while the plan holds sixteen statements, for short and for very long statements. The same
// writes go through QSettings with a sync after each, for comparison, and through a bare
// SQLite connection that syncs every commit, to show what the chosen sync level saves.
//
// store_write_bench [writes per run, default 2000]

#include "shell/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace deckwright;

namespace {

constexpr int kStatementCount = 16;
const QString kTypedKey = QStringLiteral("SecondStatementMkt_2");

QString statementKey(int index)
{
    return (index < 8 ? QStringLiteral("FirstStatementMkt_") : QStringLiteral("SecondStatementMkt_")) +
           QString::number(index % 8);
}

// A statement of the given length made of short lines, as a typed plan would be.
QString statementOfLength(int length)
{
    const QString line = QStringLiteral("Reach the customer\u2019s buyers through trade fairs\r\n");
    QString text;
    while (text.size() < length)
        text += line;
    text.truncate(length);
    return text;
}

// The statement after the n-th keystroke: one character changed, the length kept.
QString afterKeystroke(QString text, int keystroke)
{
    // The position steps by 31 characters per keystroke, wrapping at the text size, and the letter
    // cycles through a to z. For example, keystroke 3 on a 2048-character text sets index 93 to
    // 'd', so each write differs from the last while its length stays the same.
    text[(keystroke * 31) % text.size()] = QChar(u'a' + keystroke % 26);
    return text;
}

struct Figures
{
    double medianMs = 0;
    double p99Ms = 0;
};

// Each run first does 50 untimed writes and then times one call of write per keystroke. The timed
// keystroke numbers continue from 50, so no timed value repeats a warm-up value.
Figures timeWrites(int writes, const QString& statement, const std::function<void(const QString&)>& write)
{
    // Unmeasured warm-up: the first writes grow files and fill caches.
    for (int keystroke = 0; keystroke < 50; ++keystroke)
        write(afterKeystroke(statement, keystroke));
    std::vector<double> millis;
    millis.reserve(writes);
    for (int keystroke = 0; keystroke < writes; ++keystroke) {
        const QString value = afterKeystroke(statement, keystroke + 50);
        // Only the write itself lies between the two clock reads; building the changed statement
        // is left out of the time.
        const auto start = std::chrono::steady_clock::now();
        write(value);
        const auto end = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(millis.begin(), millis.end());
    // Both figures are read from the sorted times. With 2000 writes, the median is element 1000
    // and the p99 is element 1980.
    return {millis[millis.size() / 2], millis[std::min(millis.size() - 1, millis.size() * 99 / 100)]};
}

Figures timeStore(int writes, int statementLength)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("Orvessa/settings.sqlite")));
    const QString statement = statementOfLength(statementLength);
    // The sixteen statements are stored through the same call that is later timed, so every timed
    // write replaces a full value among full neighbours.
    for (int index = 0; index < kStatementCount; ++index)
        store.SaveSetting(kApplicationName, kProductTitle, statementKey(index), statement);
    // Each timed write replaces only the typed key's statement, which is one of the sixteen
    // already stored.
    return timeWrites(writes, statement, [&](const QString& value) {
        store.SaveSetting(kApplicationName, kProductTitle, kTypedKey, value);
    });
}

Figures timeQSettings(int writes, int statementLength)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.beginGroup(kProductTitle);
    const QString statement = statementOfLength(statementLength);
    for (int index = 0; index < kStatementCount; ++index)
        settings.setValue(statementKey(index), statement);
    // One sync before timing puts the sixteen statements on disk, so the first timed sync does not
    // pay for them.
    settings.sync();
    return timeWrites(writes, statement, [&](const QString& value) {
        settings.setValue(kTypedKey, value);
        // Syncing after every setValue makes each timed write include writing the file out, like
        // the store's write-through.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            std::fprintf(stderr, "QSettings failed to write\n");
    });
}

// The same UPSERT on a connection that syncs the log at every commit.
Figures timeFullSync(int writes, int statementLength)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("settings.sqlite"))).constData(), &db);
    // The table has the same three-part key as the upsert expects; with WAL and synchronous=FULL,
    // every commit syncs the log.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE settings(application TEXT NOT NULL, section TEXT NOT NULL,"
                 " key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(application, section, key))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    // ON CONFLICT on the primary key turns each repeat of a key into an update of its value, so
    // the table keeps one row per key.
    sqlite3_prepare_v2(db,
                       "INSERT INTO settings VALUES('Orvessa', 'Deckwright', ?1, ?2) ON CONFLICT"
                       " DO UPDATE SET value = excluded.value",
                       -1, &upsert, nullptr);
    const auto write = [&](const QString& key, const QString& value) {
        const QByteArray keyBytes = key.toUtf8();
        const QByteArray valueBytes = value.toUtf8();
        // SQLITE_STATIC lets SQLite use the byte arrays without copying them. This holds because
        // both arrays outlive the step and the reset that follows.
        sqlite3_bind_text(upsert, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, valueBytes.constData(), int(valueBytes.size()), SQLITE_STATIC);
        if (sqlite3_step(upsert) != SQLITE_DONE)
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        // Resetting after each step lets the one prepared statement run again with the next
        // bindings.
        sqlite3_reset(upsert);
    };
    const QString statement = statementOfLength(statementLength);
    for (int index = 0; index < kStatementCount; ++index)
        write(statementKey(index), statement);
    const Figures figures =
        timeWrites(writes, statement, [&](const QString& value) { write(kTypedKey, value); });
    // The statement is finalized before the connection is closed.
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return figures;
}

void printRow(const char* label, const Figures& figures)
{
    std::printf("  %-34s median %8.3f ms   p99 %8.3f ms\n", label, figures.medianMs, figures.p99Ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A count below 100, or text that does not parse (toInt gives 0), becomes 100 writes.
    const int writes = argc > 1 ? std::max(100, QByteArray(argv[1]).toInt()) : 2000;
    std::printf("One keystroke written through, %d writes per run, plan of %d statements\n", writes,
                kStatementCount);
    bool targetsMet = true;
    // Each length gets a fresh temporary folder for each of the three runs, so no run sees
    // another's files.
    for (const int length : {2 * 1024, 64 * 1024}) {
        std::printf("\nStatements of %d KB:\n", length / 1024);
        const Figures store = timeStore(writes, length);
        const Figures fullSync = timeFullSync(writes, length);
        const Figures qsettings = timeQSettings(writes, length);
        printRow("SettingsStore (synchronous=NORMAL)", store);
        printRow("bare SQLite, synchronous=FULL", fullSync);
        printRow("QSettings, sync() after each", qsettings);
        std::printf("  QSettings / SettingsStore: median %.1fx, p99 %.1fx\n",
                    qsettings.medianMs / store.medianMs, qsettings.p99Ms / store.p99Ms);
        // Either of the two fails the targets for the whole report: a store p99 of 2 ms or more,
        // or a QSettings median under ten times the store's. The exit status stays 0 either way.
        if (store.p99Ms >= 2.0 || qsettings.medianMs < 10 * store.medianMs)
            targetsMet = false;
    }
    std::printf("\nTargets (p99 under 2 ms, at least 10x faster than QSettings): %s\n",
                targetsMet ? "met" : "NOT met");
    return 0;
}
