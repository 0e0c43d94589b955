#include "generator/WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace deckwright::LessonPlan;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

} // namespace

class WorkingCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void temporaryFolderFallsBackWhenTempIsUnsetOrEmpty_data();
    void temporaryFolderFallsBackWhenTempIsUnsetOrEmpty();
    void templateIsFoundWithItsExtensionKept_data();
    void templateIsFoundWithItsExtensionKept();
    void privateFolderIsCreatedForUsAlone();
    void privateFolderIsRefusedWhenOthersCouldControlIt_data();
    void privateFolderIsRefusedWhenOthersCouldControlIt();
    void copyReplacesAnEarlierWorkingCopyAndLeavesNoPart();
    void missingTemplateKeepsTheEarlierWorkingCopy();
};

void WorkingCopyTest::temporaryFolderFallsBackWhenTempIsUnsetOrEmpty_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << true << "/var/tmp/mine"
                         << "/var/tmp/mine";
    QTest::newRow("empty") << true << "" << QDir::tempPath();
    QTest::newRow("unset") << false << "" << QDir::tempPath();
}

void WorkingCopyTest::temporaryFolderFallsBackWhenTempIsUnsetOrEmpty()
{
    QFETCH(bool, set);
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    QProcessEnvironment environment;
    if (set) {
        environment.insert(QStringLiteral("TEMP"), temp);
    }
    QCOMPARE(temporaryFolder(environment), expected);
    QVERIFY(!temporaryFolder(environment).isEmpty());
}

void WorkingCopyTest::templateIsFoundWithItsExtensionKept_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expectedTemplate");
    QTest::addColumn<QString>("expectedCopy");
    QTest::newRow("current") << QStringList{"marketing_plan.pptx"} << "marketing_plan.pptx"
                             << "marketing_plan_temp.pptx";
    QTest::newRow("legacy only") << QStringList{"marketing_plan.ppt"} << "marketing_plan.ppt"
                                 << "marketing_plan_temp.ppt";
    QTest::newRow("both") << QStringList{"marketing_plan.ppt", "marketing_plan.pptx"} << "marketing_plan.pptx"
                          << "marketing_plan_temp.pptx";
    QTest::newRow("none") << QStringList{} << "marketing_plan.pptx"
                          << "marketing_plan_temp.pptx";
}

void WorkingCopyTest::templateIsFoundWithItsExtensionKept()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expectedTemplate);
    QFETCH(QString, expectedCopy);
    QTemporaryDir program;
    for (const QString& name : present) {
        writeFile(program.filePath(name), "x");
    }
    const QString found = templatePath(program.path());
    QCOMPARE(found, program.filePath(expectedTemplate));
    QCOMPARE(workingCopyFileName(found), expectedCopy);
}

void WorkingCopyTest::privateFolderIsCreatedForUsAlone()
{
    QTemporaryDir temp;
    const QString folder = privateFolder(temp.path());
    QCOMPARE(QFileInfo(folder).path(), temp.path());
    QVERIFY(S_ISDIR(modeOf(folder)));
    QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
    // A second run finds the same folder and accepts it.
    QCOMPARE(privateFolder(temp.path()), folder);
}

void WorkingCopyTest::privateFolderIsRefusedWhenOthersCouldControlIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a folder of ours") << "link"
                                              << "is a link";
    QTest::newRow("plain file") << "file"
                                << "is not a folder";
    QTest::newRow("open to others") << "open"
                                    << "is open to other users";
    QTest::newRow("someone else's") << "foreign"
                                    << "belongs to another user";
}

void WorkingCopyTest::privateFolderIsRefusedWhenOthersCouldControlIt()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("deckwright-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    if (kind == "link") {
        QVERIFY(QDir(temp.path()).mkdir("elsewhere"));
        QVERIFY(::chmod(QFile::encodeName(temp.filePath("elsewhere")).constData(), 0700) == 0);
        QVERIFY(QFile::link(temp.filePath("elsewhere"), folder));
    } else if (kind == "file") {
        writeFile(folder, "not a folder");
    } else if (kind == "open") {
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
        QVERIFY(::chmod(path.constData(), 0777) == 0);
    } else {
        if (::geteuid() != 0) {
            QSKIP("Only root can give a folder to another user");
        }
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
        QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
    }
    try {
        privateFolder(temp.path());
        QFAIL("the folder was accepted");
    } catch (const WorkingCopyError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(folder), error.what());
    }
}

void WorkingCopyTest::copyReplacesAnEarlierWorkingCopyAndLeavesNoPart()
{
    QTemporaryDir temp;
    const QString source = temp.filePath("marketing_plan.pptx");
    QByteArray content;
    for (int i = 0; i < 20000; ++i) {
        content += QByteArray::number(i) + ' ';
    }
    writeFile(source, content);
    const QString destination = temp.filePath("marketing_plan_temp.pptx");
    writeFile(destination, "an earlier run's copy");

    replaceWithCopy(source, destination);

    QCOMPARE(readFile(destination), content);
    QCOMPARE(modeOf(destination) & 0777, mode_t(0600));
    QCOMPARE(readFile(source), content);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void WorkingCopyTest::missingTemplateKeepsTheEarlierWorkingCopy()
{
    QTemporaryDir temp;
    const QString destination = temp.filePath("marketing_plan_temp.pptx");
    writeFile(destination, "an earlier run's copy");
    try {
        replaceWithCopy(temp.filePath("marketing_plan.pptx"), destination);
        QFAIL("a missing template was copied");
    } catch (const WorkingCopyError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains("marketing_plan.pptx"), error.what());
    }
    QCOMPARE(readFile(destination), QByteArray("an earlier run's copy"));
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(WorkingCopyTest)
#include "test_working_copy.moc"
