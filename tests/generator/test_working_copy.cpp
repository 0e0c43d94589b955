/*
 * Tests for choosing and copying the template a run works on. temporaryFolder reads TEMP.
 * TemplateChoice looks up the stored choice under XDG_DATA_HOME/deckwright and picks the file to
 * copy, and workingCopyFileName names the copy. WorkingFolder supplies a private per-user folder
 * under TEMP, or a fresh one under XDG_RUNTIME_DIR when the usual place cannot be accepted.
 * replaceWithCopy writes the copy into that folder. Several tests plant links, wrongly moded
 * folders or, through SecondUser, folders owned by someone else. They then check that the plant is
 * ignored, that what it points at is untouched, and that the reason is reported. Tests needing a
 * second user are skipped when one is not available.
 */
#include "generator/TemplateChoice.h"
#include "generator/WorkingCopy.h"
#include "support/Files.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace deckwright;
using deckwright::test::modeOf;
using deckwright::test::readFile;
using deckwright::test::writeFile;
using namespace deckwright::LessonPlan;

namespace {

// What a planted object is: kind, owner, mode, and where it leads or what it holds.
QString describe(const QString& path)
{
    // Uses lstat so a link is described as itself rather than by its target. Comparing the result
    // before and after a run shows that nothing planted was changed, followed or replaced.
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("missing");
    }
    const QFileInfo info(path);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(status.st_mode)
        .arg(status.st_uid)
        .arg(info.symLinkTarget(), QString::fromLatin1(readFile(path).toHex()));
}

QProcessEnvironment environmentWith(const QString& temp, const QString& runtime)
{
    // Starts empty, so the code under test sees only TEMP and XDG_RUNTIME_DIR.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TEMP"), temp);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

} // namespace

class TestWorkingCopy : public QObject
{
    Q_OBJECT

private slots:
    void temporaryFolderFallsBackWhenTempIsUnsetOrEmpty_data();
    void temporaryFolderFallsBackWhenTempIsUnsetOrEmpty();
    void templateIsFoundWithItsExtensionKept_data();
    void templateIsFoundWithItsExtensionKept();
    void plantedDataFolderLosesNothing_data();
    void plantedDataFolderLosesNothing();
    void privateFolderIsCreatedForUsAlone();
    void plantsGiveWayToAFreshPrivateFolder_data();
    void plantsGiveWayToAFreshPrivateFolder();
    void copyReplacesAnEarlierWorkingCopyAndLeavesNoPart();
    void missingTemplateKeepsTheEarlierWorkingCopy();
};

// An empty TEMP counts as unset; both fall back to QDir::tempPath().
void TestWorkingCopy::temporaryFolderFallsBackWhenTempIsUnsetOrEmpty_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << true << "/var/tmp/mine"
                         << "/var/tmp/mine";
    QTest::newRow("empty") << true << "" << QDir::tempPath();
    QTest::newRow("unset") << false << "" << QDir::tempPath();
}

void TestWorkingCopy::temporaryFolderFallsBackWhenTempIsUnsetOrEmpty()
{
    QFETCH(bool, set);
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    QProcessEnvironment environment;
    if (set) {
        environment.insert(QStringLiteral("TEMP"), temp);
    }
    // Repeats the call to check that the folder is never empty, even when TEMP is empty.
    QCOMPARE(temporaryFolder(environment), expected);
    QVERIFY(!temporaryFolder(environment).isEmpty());
}

void TestWorkingCopy::templateIsFoundWithItsExtensionKept_data()
{
    QTest::addColumn<QStringList>("present");
    // What the user chose: nothing, a shipped name, a file to copy, or a choice file planted as a
    // link (a choice that is not the user's own private file counts as none).
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("expectedTemplate");
    QTest::addColumn<QString>("expectedCopy");
    // With no choice, the .pptx template wins over the legacy .ppt when both exist, and is still
    // named when neither exists. The copy keeps the extension of the file found.
    QTest::newRow("current") << QStringList{"marketing_plan.pptx"} << ""
                             << "program/marketing_plan.pptx"
                             << "marketing_plan_temp.pptx";
    QTest::newRow("legacy only") << QStringList{"marketing_plan.ppt"} << ""
                                 << "program/marketing_plan.ppt"
                                 << "marketing_plan_temp.ppt";
    QTest::newRow("both") << QStringList{"marketing_plan.ppt", "marketing_plan.pptx"} << ""
                          << "program/marketing_plan.pptx"
                          << "marketing_plan_temp.pptx";
    QTest::newRow("none") << QStringList{} << ""
                          << "program/marketing_plan.pptx"
                          << "marketing_plan_temp.pptx";
    QTest::newRow("light chosen") << QStringList{"marketing_plan.pptx"} << "light"
                                  << "program/marketing_plan_light.pptx"
                                  << "marketing_plan_temp.pptx";
    // A user's own file is stored as template plus its extension in lower case, so "Team.POTX"
    // gives template.potx and a .potx copy.
    QTest::newRow("user's own, upper-case extension") << QStringList{"marketing_plan.pptx"} << "Team.POTX"
                                                      << "data/deckwright/template.potx"
                                                      << "marketing_plan_temp.potx";
    QTest::newRow("default again") << QStringList{"marketing_plan.pptx"} << "default"
                                   << "program/marketing_plan.pptx"
                                   << "marketing_plan_temp.pptx";
    // A choice file that is a link is ignored, so the default template is used even though the
    // link leads to "light".
    QTest::newRow("planted choice") << QStringList{"marketing_plan.pptx"} << "link"
                                    << "program/marketing_plan.pptx"
                                    << "marketing_plan_temp.pptx";
}

void TestWorkingCopy::templateIsFoundWithItsExtensionKept()
{
    QFETCH(QStringList, present);
    QFETCH(QString, choice);
    QFETCH(QString, expectedTemplate);
    QFETCH(QString, expectedCopy);
    QTemporaryDir root;
    // Builds the program folder and writes only the template files listed for this row.
    QDir(root.path()).mkpath(QStringLiteral("program"));
    const QString program = root.filePath(QStringLiteral("program"));
    for (const QString& name : present) {
        QVERIFY(writeFile(QDir(program).filePath(name), "x"));
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    const QString data = root.filePath(QStringLiteral("data/deckwright"));
    if (choice == QStringLiteral("link")) {
        // Makes a real choice first so the data folder exists and is the user's, then swaps the
        // choice file for a link to a file that also says "light".
        TemplateChoice::useShipped(QStringLiteral("light"), environment);
        QVERIFY(writeFile(root.filePath(QStringLiteral("elsewhere")), "light\n"));
        QVERIFY(QFile::remove(data + QStringLiteral("/chosen-template")));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")),
                            data + QStringLiteral("/chosen-template")));
    } else if (choice.contains(QLatin1Char('.'))) {
        QVERIFY(writeFile(root.filePath(choice), "team"));
        // After copying, the stored template must be readable by its owner alone (0600) and its
        // folder private (0700).
        TemplateChoice::useCopyOf(root.filePath(choice), environment);
        QCOMPARE(modeOf(data + QStringLiteral("/template.potx")) & 0777, mode_t(0600));
        QCOMPARE(modeOf(data) & 0777, mode_t(0700));
    } else if (!choice.isEmpty()) {
        TemplateChoice::useShipped(choice, environment);
    }
    const QString found = TemplateChoice::current(program, environment).fileToCopy();
    QCOMPARE(found, root.filePath(expectedTemplate));
    QCOMPARE(workingCopyFileName(found), expectedCopy);
    if (choice == QStringLiteral("default")) {
        // Choosing "default" removes the stored choice, leaving no files, hidden ones included.
        QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// Each row plants one kind of untrustworthy data folder or choice file; "why" is a phrase the
// reason for ignoring it must contain.
void TestWorkingCopy::plantedDataFolderLosesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("data folder a link to another folder") << "link"
                                                          << "is not a folder but a link";
    QTest::newRow("someone else's data folder, their link in it") << "foreign"
                                                                  << "belongs to another user";
    QTest::newRow("choice open to others") << "0644"
                                           << "(mode 0644)";
    QTest::newRow("choice a link") << "choice link"
                                   << "is a link";
}

// Data folders are set by the environment; a place another user can create first must not let
// them aim the removal of a choice, or the reading of one, at a folder of theirs choosing.
void TestWorkingCopy::plantedDataFolderLosesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    // Only the "foreign" row needs a second user; without one the row is skipped rather than
    // failed.
    std::optional<SecondUser> other;
    if (kind == "foreign") {
        other.emplace();
        if (!other->available()) {
            QSKIP(qPrintable(other->skipReason()));
        }
    }
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString data = root.filePath(QStringLiteral("x-data"));
    const QString documents = root.filePath(QStringLiteral("documents"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(data) && QDir().mkpath(documents));
    QVERIFY(::chmod(QFile::encodeName(documents).constData(), 0700) == 0);
    // The documents folder stands for the user's private files. Each file is named like something
    // the data folder may hold and contains a template name, so following a plant would find
    // plausible content.
    for (const char* name : {"template.pptx", "chosen-template", "template.odp"}) {
        QVERIFY(writeFile(QDir(documents).filePath(name), "template.pptx\n"));
        QVERIFY(::chmod(QFile::encodeName(QDir(documents).filePath(name)).constData(), 0600) == 0);
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    const QString folder = QDir(data).filePath(QStringLiteral("deckwright"));
    // In the link and foreign rows, the deckwright data folder is a link to documents.
    if (kind == "link" || kind == "foreign") {
        QVERIFY(QFile::link(documents, folder));
    } else {
        // In the other rows, documents becomes the real deckwright folder, and its old path
        // becomes a link to template.odp.
        QVERIFY(QFile::rename(documents, folder));
        QVERIFY(QFile::link(QDir(folder).filePath("template.odp"), documents));
        if (kind == "0644") {
            QVERIFY(::chmod(QFile::encodeName(QDir(folder).filePath("chosen-template")).constData(), 0644) ==
                    0);
        } else {
            QVERIFY(QFile::remove(QDir(folder).filePath("chosen-template")));
            // The choice file becomes a link to another file in the same folder.
            QVERIFY(
                QFile::link(QDir(folder).filePath("template.odp"), QDir(folder).filePath("chosen-template")));
        }
    }
    if (other) {
        // Hands the data folder and the deckwright link to the second user, so they no longer
        // belong to the test's user.
        QVERIFY(other->give(data) && other->give(folder));
    }

    // Whatever was planted, the shipped template from the program folder is used, and
    // ignoredChoice says why.
    const TemplateChoice::Template chosen = TemplateChoice::current(program, environment);
    QCOMPARE(chosen.source, TemplateChoice::Template::Source::Program);
    QVERIFY2(chosen.ignoredChoice.contains(why), qPrintable(chosen.ignoredChoice));
    if (kind == "link" || kind == "foreign") {
        try {
            // Resetting to "default" would remove the stored choice. Through a link or someone
            // else's folder it must throw instead, and all three files in documents must survive.
            TemplateChoice::useShipped(QStringLiteral("default"), environment);
            QFAIL("a choice was removed from a folder that is not the user's own");
        } catch (const TemplateChoice::TemplateChoiceError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("Nothing was removed")),
                     error.what());
        }
        QCOMPARE(QDir(documents).entryList(QDir::Files).size(), 3);
    }
}

void TestWorkingCopy::privateFolderIsCreatedForUsAlone()
{
    QTemporaryDir temp;
    // The usual folder is TEMP/deckwright-<effective uid>.
    const QString usual = temp.filePath(QStringLiteral("deckwright-%1").arg(::geteuid()));
    {
        // Scoped so the folder object is destroyed before the checks below.
        const WorkingFolder folder(environmentWith(temp.path(), temp.path()));
        QCOMPARE(folder.path(), usual);
    }
    // The usual folder outlives its WorkingFolder object, is a real folder and not a link, and is
    // private (0700).
    QVERIFY(QFileInfo(usual).isDir() && !QFileInfo(usual).isSymLink());
    QCOMPARE(modeOf(usual) & 0777, mode_t(0700));
    // A second run finds the same folder and accepts it.
    QCOMPARE(WorkingFolder(environmentWith(temp.path(), temp.path())).path(), usual);
}

void TestWorkingCopy::plantsGiveWayToAFreshPrivateFolder_data()
{
    QTest::addColumn<QString>("kind");
    // The rows cover three cases: the usual path is not a private folder of ours; TEMP itself can
    // be changed by others; or TEMP is a link inside a folder that others can change.
    QTest::newRow("link to a folder of ours") << "link";
    QTest::newRow("plain file") << "file";
    QTest::newRow("folder open to others") << "open";
    QTest::newRow("someone else's folder") << "foreign";
    QTest::newRow("someone else's link") << "foreign link";
    QTest::newRow("TEMP where others may rename entries") << "open temp";
    QTest::newRow("TEMP a link in a folder others may change") << "linked temp";
}

void TestWorkingCopy::plantsGiveWayToAFreshPrivateFolder()
{
    QFETCH(QString, kind);
    std::optional<SecondUser> other;
    if (kind.startsWith("foreign")) {
        other.emplace();
        if (!other->available()) {
            QSKIP(qPrintable(other->skipReason()));
        }
    }
    // runtime is private (0700), so a fresh folder can be made there.
    QTemporaryDir top;
    const QString temp = top.filePath(QStringLiteral("temp"));
    const QString runtime = top.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(temp) && QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    // The path the usual folder would take under the real temp folder.
    const QString planted = temp + QStringLiteral("/deckwright-%1").arg(::geteuid());
    const QByteArray path = QFile::encodeName(planted);
    // A private folder of ours that planted links lead to; nothing may be written there.
    const QString elsewhere = top.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
    // Matches "link" and "foreign link"; "linked temp" ends in "temp" and is handled below.
    if (kind.endsWith("link")) {
        QVERIFY(QFile::link(elsewhere, planted));
    } else if (kind == "file") {
        QVERIFY(writeFile(planted, "not a folder"));
    } else if (kind == "open" || kind == "foreign") {
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
        QVERIFY(::chmod(path.constData(), kind == "open" ? 0777 : 0700) == 0);
    } else if (kind == "open temp") {
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
        // The planted folder itself is fine, but its parent is open to everyone (0777).
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0777) == 0);
    }
    // The link leads to a folder of ours, but whoever may change its folder could turn it.
    QString givenTemp = temp;
    if (kind == "linked temp") {
        const QString open = top.filePath(QStringLiteral("open"));
        QVERIFY(::mkdir(QFile::encodeName(open).constData(), 0700) == 0 &&
                ::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        // TEMP is given as a link inside a 0777 folder. Nothing is planted under it, so the row
        // tests the TEMP path alone.
        givenTemp = open + QStringLiteral("/temp");
        QVERIFY(QFile::link(elsewhere, givenTemp));
    }
    if (other) {
        QVERIFY(other->give(planted));
    }
    // Snapshot of the plant, compared after the run to show it was left as it was.
    const QString before = describe(planted);
    const QString source = top.filePath(QStringLiteral("marketing_plan.pptx"));
    QVERIFY(writeFile(source, "template"));

    // Held in an optional so the test can destroy the folder at a chosen moment and check what it
    // leaves.
    auto folder = std::make_optional<WorkingFolder>(environmentWith(givenTemp, runtime));
    const QString used = folder->path();
    replaceWithCopy(source, *folder, QStringLiteral("marketing_plan_temp.pptx"));

    // The copy lands in a fresh folder directly under XDG_RUNTIME_DIR, named deckwright-<uid>-
    // plus more. It is private, and it holds the template's content.
    QCOMPARE(QFileInfo(used).path(), runtime);
    QVERIFY2(QFileInfo(used).fileName().startsWith(QStringLiteral("deckwright-%1-").arg(::geteuid())),
             qPrintable(used));
    QCOMPARE(modeOf(used) & 0777, mode_t(0700));
    QCOMPARE(readFile(used + QStringLiteral("/marketing_plan_temp.pptx")), QByteArray("template"));
    // Nobody would find the fresh folder again: it goes with the run.
    folder.reset();
    QVERIFY(!QFileInfo::exists(used));
    QCOMPARE(describe(planted), before);
    QVERIFY(QDir(elsewhere).isEmpty());
}

void TestWorkingCopy::copyReplacesAnEarlierWorkingCopyAndLeavesNoPart()
{
    QTemporaryDir temp;
    const QString source = temp.filePath("marketing_plan.pptx");
    QByteArray content;
    // The content is 108,890 bytes (numbers 0 to 19999, each followed by a space), so the copy
    // must carry all of it, not just a start.
    for (int i = 0; i < 20000; ++i) {
        content += QByteArray::number(i) + ' ';
    }
    QVERIFY(writeFile(source, content));
    const WorkingFolder folder(environmentWith(temp.path(), temp.path()));
    const QString destination = folder.filePath("marketing_plan_temp.pptx");
    // An earlier run's copy sits where the new one goes and must be replaced.
    QVERIFY(writeFile(destination, "an earlier run's copy"));

    replaceWithCopy(source, folder, "marketing_plan_temp.pptx");

    QCOMPARE(readFile(destination), content);
    QCOMPARE(modeOf(destination) & 0777, mode_t(0600));
    QCOMPARE(readFile(source), content);
    // Exactly one file is left, so no partial or temporary file remains beside the copy; the
    // source is unchanged and the copy is owner-only (0600).
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestWorkingCopy::missingTemplateKeepsTheEarlierWorkingCopy()
{
    QTemporaryDir temp;
    const WorkingFolder folder(environmentWith(temp.path(), temp.path()));
    const QString destination = folder.filePath("marketing_plan_temp.pptx");
    QVERIFY(writeFile(destination, "an earlier run's copy"));
    try {
        // The template does not exist. The error must name it, and the earlier copy must stay as
        // it was, alone in the folder.
        replaceWithCopy(temp.filePath("marketing_plan.pptx"), folder, "marketing_plan_temp.pptx");
        QFAIL("a missing template was copied");
    } catch (const WorkingCopyError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains("marketing_plan.pptx"), error.what());
    }
    QCOMPARE(readFile(destination), QByteArray("an earlier run's copy"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "test_working_copy.moc"
