/*
 * Runs a separate writer program against one settings file to check that SettingsStore data
 * survives being shared between processes. One test starts two writers at once on a store that
 * does not exist yet, then checks that each key holds a whole value from the last round that wrote
 * it. The other kills a writer fifty times at random moments and reopens the store after each
 * kill. Both end with SQLite's own integrity check, run over a separate read-only connection so
 * the verdict does not depend on SettingsStore.
 */
#include "shell/SettingsStore.h"
#include "support/StoreTestValue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sqlite3.h>

using namespace deckwright;
using testing::parseStoreTestValue;

namespace {

// Number of keys, Key0 to Key15; the expected rounds below assume round r writes Key(r mod
// kKeyCount).
constexpr int kKeyCount = 16;

// Builds the writer's command line in a fixed order: store path, writer name, key prefix, key
// count, rounds, longest value length and seed.
QStringList writerArguments(const QString& path, const QString& writer, int rounds, int longest, int seed)
{
    return {path,
            writer,
            QStringLiteral("Key"),
            QString::number(kKeyCount),
            QString::number(rounds),
            QString::number(longest),
            QString::number(seed)};
}

QString integrityOf(const QString& path)
{
    sqlite3* db = nullptr;
    QString verdict = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            verdict = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    // Runs even when opening failed, because sqlite3_open_v2 may still hand back a handle that
    // must be released; closing a null handle does nothing.
    sqlite3_close(db);
    return verdict;
}

} // namespace

class TestSettingsStoreSharing : public QObject
{
    Q_OBJECT

private slots:
    void twoProgramsWriteAtOnce();
    void killedWriterLeavesOnlyWholeValues();
};

void TestSettingsStoreSharing::twoProgramsWriteAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvessa/settings.sqlite"));
    constexpr int kRounds = 1500;
    QProcess first;
    QProcess second;
    // Both start on a store that does not exist yet, so they also race to create it.
    first.start(QStringLiteral(STORE_WRITER_PATH),
                writerArguments(path, QStringLiteral("first"), kRounds, 20000, 1));
    second.start(QStringLiteral(STORE_WRITER_PATH),
                 writerArguments(path, QStringLiteral("second"), kRounds, 20000, 2));
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.readAllStandardError(), QByteArray());
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // Each key holds the last value one of the two wrote to it, whichever came last.
    const int lastRound = kRounds - (kRounds % kKeyCount);
    SettingsStore store(path);
    for (int key = 0; key < kKeyCount; ++key) {
        const QString value =
            store.GetSetting(kApplicationName, kProductTitle, QStringLiteral("Key%1").arg(key));
        const auto parsed = parseStoreTestValue(value);
        QVERIFY2(parsed, qPrintable(QStringLiteral("Key%1 is torn").arg(key)));
        int expectedRound = lastRound + key;
        if (expectedRound > kRounds)
            expectedRound -= kKeyCount;
        QCOMPARE(parsed->round, expectedRound);
        QVERIFY(parsed->writer == QStringLiteral("first") || parsed->writer == QStringLiteral("second"));
    }
    QCOMPARE(integrityOf(path), QStringLiteral("ok"));
}

void TestSettingsStoreSharing::killedWriterLeavesOnlyWholeValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvessa/settings.sqlite"));
    // A fixed seed, so the pauses before each kill repeat from run to run.
    QRandomGenerator random(20261207);
    QSet<QString> writersSeen;
    constexpr int kKills = 50;

    for (int kill = 0; kill < kKills; ++kill) {
        const QString writer = QStringLiteral("w%1").arg(kill);
        QProcess process;
        // Long values, so that many kills land in the middle of writing one.
        process.start(QStringLiteral(STORE_WRITER_PATH), writerArguments(path, writer, 0, 200000, kill));
        QVERIFY(process.waitForStarted());
        QThread::msleep(random.bounded(20, 200));
        process.kill();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.readAllStandardError(), QByteArray());

        // As the next start of the program would: open, and read every key.
        SettingsStore store(path);
        QVERIFY(store.movedAsideTo().isEmpty());
        for (int key = 0; key < kKeyCount; ++key) {
            const QString value =
                store.GetSetting(kApplicationName, kProductTitle, QStringLiteral("Key%1").arg(key));
            // A key the killed writer never reached reads empty and is skipped; any value that is
            // present must parse whole.
            if (value.isEmpty())
                continue;
            const auto parsed = parseStoreTestValue(value);
            QVERIFY2(parsed, qPrintable(QStringLiteral("Key%1 is torn after kill %2").arg(key).arg(kill)));
            writersSeen.insert(parsed->writer);
        }
    }
    QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    // The kills fell while writing was going on, not only before the first write.
    QVERIFY2(writersSeen.size() > kKills / 4, qPrintable(QString::number(writersSeen.size())));
}

QTEST_GUILESS_MAIN(TestSettingsStoreSharing)
#include "test_settings_store_sharing.moc"
