// A file replaced whole: what a link, an earlier file or a failing write at the destination lead
// to under each policy the program's writers use.

#include "shell/FileReplacement.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>

using namespace deckwright;
using namespace deckwright::test;
using Policy = FileReplacement::Policy;
using AtLink = FileReplacement::AtLink;
using Mode = FileReplacement::Mode;

Q_DECLARE_METATYPE(Policy)

namespace {

// Policies as the writers use them: one refuses a link at the destination, two replace the name
// that holds it. KeepOld keeps an earlier file's mode (0640 stays 0640); Private gives 0600 even
// over a shared file.
constexpr Policy kPlanExport{AtLink::Refuse, Mode::KeepOld};
constexpr Policy kDeckExport{AtLink::ReplaceName, Mode::KeepOld};
constexpr Policy kPrivate{AtLink::ReplaceName, Mode::Private};

// A write hook that reports zero bytes on every call; its row expects the error to read "No space
// left on device".
ssize_t writesNothing(int, const void*, size_t)
{
    return 0;
}

// Writes half of what is asked through the real write, and fails with EIO once four bytes or fewer
// remain. If each call gets the rest, the 12 bytes of "new contents" go as 6, then 3, and the last
// 3 fail, so part of the new file is on disk when the error comes.
ssize_t writesHalfThenFails(int fd, const void* bytes, size_t size)
{
    if (size > 4) {
        return ::write(fd, bytes, size / 2);
    }
    errno = EIO;
    return -1;
}

} // namespace

class TestFileReplacement : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every row, so a failing hook set by one row never stays in place for the next.
    void cleanup() { FileReplacement::setWriteFunction(nullptr); }

    void replacesWholeOrNotAtAll_data()
    {
        QTest::addColumn<Policy>("policy");
        // What stands under the name: "", "file 0640", "link", "fifo" or "folder".
        QTest::addColumn<QString>("earlier");
        // 0: the system's write; 1: one that writes nothing; 2: half, then an error.
        QTest::addColumn<int>("writes");
        // Part of the error, or empty when the new bytes must be in place.
        QTest::addColumn<QString>("error");
        // The new file's mode; 0 for the usual mode of new files.
        QTest::addColumn<int>("mode");

        QTest::newRow("new file") << kPlanExport << "" << 0 << "" << 0;
        QTest::newRow("earlier file keeps its mode") << kDeckExport << "file 0640" << 0 << "" << 0640;
        QTest::newRow("private over a shared one") << kPrivate << "file 0640" << 0 << "" << 0600;
        QTest::newRow("plan export refuses a link")
            << kPlanExport << "link" << 0 << "symbolic link (to " << 0;
        QTest::newRow("deck export replaces a link, not its target") << kDeckExport << "link" << 0 << "" << 0;
        QTest::newRow("plan export refuses a fifo") << kPlanExport << "fifo" << 0 << "not a plain file" << 0;
        QTest::newRow("a folder in the way") << kDeckExport << "folder" << 0 << "directory" << 0;
        QTest::newRow("a write that writes nothing")
            << kDeckExport << "file 0640" << 1 << "No space left on device" << 0;
        QTest::newRow("a short write, then an error")
            << kPrivate << "file 0640" << 2 << "Input/output error" << 0;
    }

    void replacesWholeOrNotAtAll()
    {
        QFETCH(Policy, policy);
        QFETCH(QString, earlier);
        QFETCH(int, writes);
        QFETCH(QString, error);
        QFETCH(int, mode);
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.txt"));
        const QString target = folder.filePath(QStringLiteral("target.txt"));
        // Any link planted at the destination points here; these bytes, checked afterwards, show
        // that no policy writes through a link.
        QVERIFY(writeFile(target, "target"));
        if (earlier.startsWith(QStringLiteral("file"))) {
            // 0640 differs from both 0600 and the usual new-file mode, so the resulting mode tells
            // which rule applied.
            QVERIFY(writeFile(path, "earlier") && ::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        } else if (earlier == QStringLiteral("link")) {
            QVERIFY(QFile::link(target, path));
        } else if (earlier == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (earlier == QStringLiteral("folder")) {
            QVERIFY(QDir().mkdir(path));
        }
        // Hidden and system entries are listed too, so a temporary file left by the replacement
        // shows as a difference whatever its name.
        const QStringList before =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        FileReplacement::setWriteFunction(writes == 1   ? writesNothing
                                          : writes == 2 ? writesHalfThenFails
                                                        : nullptr);

        const QString why = FileReplacement::replace(path, "new contents", policy);

        QCOMPARE(readFile(target), QByteArray("target"));
        QStringList after = before;
        // Only a successful write where nothing stood adds a name; sorting keeps the listing's
        // name order.
        if (earlier.isEmpty() && error.isEmpty()) {
            after << QStringLiteral("out.txt");
            after.sort();
        }
        // Nothing left beside it: no part of the new file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), after);
        // On failure the destination is as before: an earlier file keeps its bytes, a link stays a
        // link, and a fifo or folder does not become one.
        if (!error.isEmpty()) {
            QVERIFY2(why.contains(error), qPrintable(why));
            if (earlier.startsWith(QStringLiteral("file"))) {
                QCOMPARE(readFile(path), QByteArray("earlier"));
            }
            QCOMPARE(QFileInfo(path).isSymLink(), earlier == QStringLiteral("link"));
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readFile(path), QByteArray("new contents"));
        // A mode of 0 in the table means the mode new files get by default here.
        QCOMPARE(modeOf(path), mode != 0 ? mode_t(mode) : usualNewFileMode());
    }
};

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "test_file_replacement.moc"
