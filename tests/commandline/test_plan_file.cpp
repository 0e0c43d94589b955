/*
 * Tests the plan file format and the export and import commands that move a plan between a
 * settings store and that format. Helpers fill a store entry by entry and snapshot every plan key,
 * absent entries included, so two stores can be compared whole. Data-driven slots feed plans,
 * hand-written files, suspect lines and malformed files through PlanFile::read, PlanFile::write,
 * ExportPlanCommand::run and ImportPlanCommand::run. Other slots run the built program as a child
 * process, with its config and runtime folders pointed into a per-row temporary folder. The
 * remaining slots check where export writes when links are planted, and check the example in the
 * format's documentation.
 */
#include "commandline/Commands.h"
#include "commandline/ExportPlanCommand.h"
#include "commandline/ImportPlanCommand.h"
#include "commandline/StoredPlan.h"
#include "plan/Audiences.h"
#include "plan/PlanFile.h"
#include "plan/PlanSections.h"
#include "shell/RunningCopy.h"
#include "shell/SettingsStore.h"
#include "support/Files.h"
#include "support/SecondUser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace deckwright;
using deckwright::test::readFile;

// Lets Plan serve as a QTest column type, which the addColumn<Plan> and QFETCH(Plan, ...) calls
// need.
Q_DECLARE_METATYPE(deckwright::Plan)

namespace {

const QString kProductNameKey = QStringLiteral("Company Name");
const QString kPlanTitleKey = QStringLiteral("Marketing Plan");

// Lists every key a plan can occupy, so comparisons also see entries that exist in one store but
// not in the other.
QStringList planKeys()
{
    // Statement and notes keys follow in PlanSections::all() order, and the audiences key comes
    // last.
    QStringList keys{kProductNameKey, kPlanTitleKey};
    for (const PlanSection& section : PlanSections::all()) {
        keys << section.key << section.notesKey;
    }
    return keys << kAudiencesKey;
}

// Fills a store entry by entry, the way the editor writes it.
void fill(SettingsStore& store, const Plan& plan)
{
    // Only the fields the plan holds are written, so an unset name, title or audience list leaves
    // no entry at all.
    if (plan.productName) {
        store.SaveSetting(kApplicationName, kProductTitle, kProductNameKey, *plan.productName);
    }
    if (plan.planTitle) {
        store.SaveSetting(kApplicationName, kProductTitle, kPlanTitleKey, *plan.planTitle);
    }
    for (const auto& [key, statement] : plan.statements) {
        store.SaveSetting(kApplicationName, kProductTitle, key, statement);
    }
    for (const auto& [key, notes] : plan.notes) {
        store.SaveSetting(kApplicationName, kProductTitle, key, notes);
    }
    // An empty audience list writes nothing, rather than an empty stored value.
    if (!plan.audiences.empty()) {
        store.SaveSetting(kApplicationName, kProductTitle, kAudiencesKey,
                          Audiences::toStored(plan.audiences));
    }
}

// Maps each key from planKeys() to its stored value, or to nullopt when the store has no entry, so
// equal maps mean both the same values and the same set of present keys.
std::map<QString, std::optional<QString>> entriesOf(const SettingsStore& store)
{
    std::map<QString, std::optional<QString>> entries;
    for (const QString& key : planKeys()) {
        entries[key] = store.FindSetting(kApplicationName, kProductTitle, key);
    }
    return entries;
}

// Sets each section's statement to its guidance text, with no notes or audiences; the tests use it
// both as a full plan and as the plan an import replaces.
Plan guidancePlan()
{
    Plan plan{QStringLiteral("Guidance"), QStringLiteral("All sixteen"), {}};
    for (const PlanSection& section : PlanSections::all()) {
        plan.statements[section.key] = section.guidanceText;
    }
    return plan;
}

// The section is a zero-based position in PlanSections::all().
QString key(int section)
{
    return PlanSections::all()[section].key;
}

QString notesKey(int section)
{
    return PlanSections::all()[section].notesKey;
}

// Pricing with three lines of notes and Schedule with one; Board and Sales see some sections.
Plan notesAndAudiences()
{
    Plan plan = guidancePlan();
    // The empty notes for section 3 keep empty notes apart from absent ones, and the line that
    // starts with "###" is notes text that a reader must not take as a heading.
    plan.notes = {{notesKey(10), QStringLiteral("Say the price last.\r\n\r\n### Notes is a heading")},
                  {notesKey(15), QStringLiteral("Dates are firm.")},
                  {notesKey(3), QString()}};
    // Audience names hold spaces and a '#', and each lists section keys in the order written.
    plan.audiences = {{QStringLiteral("Board"), {key(0), key(10)}},
                      {QStringLiteral("Sales team #2"), {key(10), key(11), key(15)}}};
    return plan;
}

} // namespace

class TestPlanFile : public QObject
{
    Q_OBJECT

private slots:
    // Every row starts from stores that do not exist yet.
    void init()
    {
        // Replacing the optional removes the previous row's temporary folder, so stores, files and
        // backups never carry over between rows.
        m_folder.emplace();
        QVERIFY(m_folder->isValid());
    }

    void roundTripThroughStores_data()
    {
        QTest::addColumn<Plan>("plan");
        QTest::newRow("all sixteen sections") << guidancePlan();
        // The key(0) entry is present but empty, while key(1) is never written; both states must
        // come back as they were.
        QTest::newRow("empty statement beside one never stored")
            << Plan{QString(), QString(), {{key(0), QString()}, {key(2), QStringLiteral("x")}}};
        QTest::newRow("CR LF inside, at the start and at the end")
            << Plan{{}, {}, {{key(1), QStringLiteral("\r\n\r\na\r\n\r\nb\r\n\r\n")}}};
        QTest::newRow("leading and trailing spaces, a statement of only spaces")
            << Plan{QStringLiteral("  Acme  "),
                    QStringLiteral(" "),
                    {{key(3), QStringLiteral("  a  \r\n  - b  ")}, {key(4), QStringLiteral("   ")}}};
        QTest::newRow("lines that look like headings or escapes") << Plan{
            QStringLiteral("# Acme"),
            QStringLiteral("\\ title \\"),
            {{key(5), QStringLiteral("## Pricing\r\n# x\r\n#hash\r\n  ### y\r\n\\back\\slash\r\n\\# z\r\n"
                                     "Product name: not the product\r\n\\r\\n")}}};
        QTest::newRow("U+FEFF at the start of values and lines") << Plan{
            QStringLiteral("\uFEFFAcme"), {}, {{key(10), QStringLiteral("\uFEFF## Schedule\r\n\uFEFF")}}};
        QTest::newRow("tabs") << Plan{{}, {}, {{key(6), QStringLiteral("\tsub\t\r\n\t- x\r\n\t")}}};
        QTest::newRow("unicode") << Plan{
            QStringLiteral("Ünïcödé ™"),
            QStringLiteral("漢字 😀"),
            {{key(7), QStringLiteral("competitor’s — “quoted” \u200B zero width\r\nعربي")}}};
        QTest::newRow("lone CR, lone LF and NUL inside lines") << Plan{
            QStringLiteral("a\r\nb"),
            QStringLiteral("c\rd\ne"),
            {{key(8), QStringLiteral("a\rb\nc\r\r\n\n")}, {key(9), QString(QChar(0)) + QStringLiteral("z")}}};
        // Appends numbered pairs of lines until the text reaches 1024 * 1024 characters; each
        // line's number is the text's length at that point, so no two lines are equal.
        QString large;
        while (large.size() < 1024 * 1024) {
            large += QStringLiteral("Point %1 with some words\r\n- sub-point %1\r\n").arg(large.size());
        }
        QTest::newRow("1 MB statement") << Plan{{}, {}, {{key(15), large}}};
        QTest::newRow("notes, empty notes, audiences") << notesAndAudiences();
        QTest::newRow("notes beside an empty statement and beside none")
            << Plan{{}, {}, {{key(2), QString()}}, {{notesKey(2), "a\r\n"}, {notesKey(5), "\r\n## b"}}};
        QString longNotes;
        for (int i = 0; i < 10000; ++i) {
            // The \x07 bell in each of the 10,000 lines checks that control characters pass
            // through notes unchanged.
            longNotes += QStringLiteral("Line %1 with \x07 a bell\r\n").arg(i);
        }
        QTest::newRow("10,000 lines of notes with control characters")
            << Plan{{}, {}, {{key(15), "x"}}, {{notesKey(15), longNotes}}};
    }

    // The plan goes from one store through a file into another store that held a different
    // plan; every entry must arrive exactly, and the entries the file lacks must be gone.
    void roundTripThroughStores()
    {
        QFETCH(Plan, plan);
        // Each store sits in a folder of its own, because import leaves its backup beside the
        // store and the backup count below must see only the target's folder.
        SettingsStore source(m_folder->filePath(QStringLiteral("source/settings.sqlite")));
        fill(source, plan);
        const QString file = m_folder->filePath(QStringLiteral("plan.md"));
        // Stands in for standard output; export writes to this device only when the file name is
        // "-", as the second export below does.
        QBuffer unused;
        QString messages;
        QTextStream out(&messages);
        QCOMPARE(ExportPlanCommand::run(source, file, unused, out), 0);

        SettingsStore target(m_folder->filePath(QStringLiteral("target/settings.sqlite")));
        // The target first holds a different, full plan, so the import has to overwrite entries
        // and also remove those the file lacks.
        const Plan previous = guidancePlan();
        fill(target, previous);
        QCOMPARE(ImportPlanCommand::run(target, file, unused, out, out), 0);
        // Because entriesOf reports missing keys as nullopt, this also fails when an entry of the
        // previous plan survives the import.
        QCOMPARE(entriesOf(target), entriesOf(source));

        // Written again from the new store, the file is the same byte for byte; with CR LF line
        // ends it still reads as the same plan.
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        QCOMPARE(ExportPlanCommand::run(target, QStringLiteral("-"), again, out), 0);
        QCOMPARE(again.data(), readFile(file));
        // The copy is needed because replace changes the array in place; turning each LF into CR
        // LF must still read as the original plan.
        QCOMPARE(PlanFile::read(QByteArray(again.data()).replace("\n", "\r\n")), plan);

        // The plan the import replaced was kept beside the store, and the message says where.
        const QStringList backups = QDir(m_folder->filePath(QStringLiteral("target")))
                                        .entryList({QStringLiteral("plan-before-import-*.md")});
        // Exactly one backup is made for the one import.
        QCOMPARE(backups.size(), 1);
        const QString backup = m_folder->filePath(QStringLiteral("target/") + backups.first());
        QVERIFY2(messages.contains(backup), qPrintable(messages));
        QCOMPARE(PlanFile::read(readFile(backup)), previous);
        // The mask 0x0077 selects the group and other permission bits, and none may be set, so the
        // backup is readable by its owner alone.
        QCOMPARE(QFile::permissions(backup) & 0x0077, QFileDevice::Permissions());
    }

    void readsHandWrittenFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<Plan>("plan");
        // A colon with no space after it still gives the product name, and a last line without a
        // line end still ends the statement.
        QTest::newRow("no title, no blank lines, last line without line end")
            << QByteArray("Product name:Acme\n## Pricing\n- cheap\n## Schedule\nsoon")
            << Plan{QStringLiteral("Acme"),
                    {},
                    {{key(10), QStringLiteral("- cheap")}, {key(15), QStringLiteral("soon")}}};
        // The byte order mark and the "# My plan" title line are dropped; lines come back joined
        // by CR LF, the trailing blank line is cut, and a heading with no text gives a present but
        // empty statement.
        QTest::newRow("CR LF line ends, byte order mark, sections out of order")
            << QByteArray("\xEF\xBB\xBF# My plan\r\nPlan title: Launch\r\n\r\n## Schedule\r\na\r\nb\r\n\r\n"
                          "## Market Summary\r\n")
            << Plan{{}, QStringLiteral("Launch"), {{key(0), QString()}, {key(15), QStringLiteral("a\r\nb")}}};
        // Blanks after the heading marks and trailing spaces after a caption do not stop a heading
        // from matching its section.
        QTest::newRow("caption with blanks of its own, heading with trailing spaces")
            << QByteArray("## Launch Strategies  \nx\n##\tVertical  Markets/Segments\ny\n")
            << Plan{{}, {}, {{key(6), QStringLiteral("x")}, {key(12), QStringLiteral("y")}}};
        // Only a backslash at the start of a line is removed; backslashes elsewhere, and a lone
        // path line, stay as written.
        QTest::newRow("a backslash before other characters stays")
            << QByteArray("## Pricing\n\\# C:\\temp\\x\nC:\\temp\n")
            << Plan{{}, {}, {{key(10), QStringLiteral("# C:\\temp\\x\r\nC:\\temp")}}};
        // Captions match whatever their case; the launch strategies heading with nothing under it
        // gives an empty statement.
        QTest::newRow("headings in any case") << QByteArray("## pricing\nx\n##  launch STRATEGIES\n")
                                              << Plan{{}, {}, {{key(10), "x"}, {key(6), ""}}};
        // A byte order mark that starts a later line is kept as the character U+FEFF, both after
        // an escaping backslash and on a line of its own.
        QTest::newRow("U+FEFF at a line's start is text, escaped or not")
            << QByteArray("## Pricing\n\\\xEF\xBB\xBF## Schedule\n\xEF\xBB\xBF\n")
            << Plan{{}, {}, {{key(10), QStringLiteral("\uFEFF## Schedule\r\n\uFEFF")}}};
        // Only "##" starts a section, so "###" and "#" lines inside it stay statement text.
        QTest::newRow("deeper headings inside a statement are text")
            << QByteArray("## Pricing\n### Detail\n# Big\n")
            << Plan{{}, {}, {{key(10), QStringLiteral("### Detail\r\n# Big")}}};
        // Audience names and captions are trimmed and matched without regard to case; notes run up
        // to the next "##" heading, keep blank lines and "####" lines, and a notes heading with
        // nothing after it gives empty notes.
        QTest::newRow("notes up to the next heading, audiences matched as headings are")
            << QByteArray("Audience  Board :pricing,  launch strategies\n## Pricing\nx\n###  notes  \nsay\n\n"
                          "#### Notes\n## Schedule\n### Notes\n")
            << Plan{{},
                    {},
                    {{key(10), "x"}},
                    {{notesKey(10), "say\r\n\r\n#### Notes"}, {notesKey(15), ""}},
                    {{"Board", {key(10), key(6)}}}};
    }

    void readsHandWrittenFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(Plan, plan);
        // Only the parse is checked here; stores and commands are not involved.
        QCOMPARE(PlanFile::read(contents), plan);
    }

    void warnsOfLinesThatLookLikeHeadings_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("warned");
        QTest::newRow("marks without their space") << QByteArray("##Schedule") << true;
        QTest::newRow("one mark, other case") << QByteArray("# schedule") << true;
        QTest::newRow("three marks, capitals, indented") << QByteArray("   ### SCHEDULE") << true;
        QTest::newRow("a heading of no section") << QByteArray("### Detail") << false;
        QTest::newRow("the notes heading") << QByteArray("### notes") << false;
        QTest::newRow("escaped by its writer") << QByteArray("\\## Schedule") << false;
        QTest::newRow("the caption as a plain line") << QByteArray("Schedule") << false;
    }

    void warnsOfLinesThatLookLikeHeadings()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, warned);
        QList<PlanFileWarning> warnings;
        // Passing a warnings list must not change what is read, as the comparison with the read
        // that has no list shows.
        const Plan plan = PlanFile::read("## Distribution\nShops\n" + line + "\n- all of them\n", &warnings);
        // Read as before: the line is text of the section above it.
        QCOMPARE(plan, PlanFile::read("## Distribution\nShops\n" + line + "\n- all of them\n"));
        // At most one warning is expected, since only the inserted line can look like a heading.
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned) {
            // The suspect line is the third line of the file, after the Distribution heading and
            // "Shops", and lines are counted from 1.
            QCOMPARE(warnings.first().line, 3);
            QVERIFY2(
                warnings.first().reason.contains("\"Distribution\"; a heading is written \"## Schedule\""),
                qPrintable(warnings.first().reason));
        }
    }

    // A row's line is the file line the error names, where 0 means the message carries no line
    // number and only the file name.
    void refusesMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        // A caption close to a known one gets a suggestion in the message, while one that
        // resembles none, as in the next row, gets none.
        QTest::newRow("misspelt section caption")
            << QByteArray("# Deckwright plan\n\n## Market Sumary\nx\n") << 3
            << QStringLiteral(
                   "\"Market Sumary\" is not a section of the plan; did you mean \"Market Summary\"?");
        QTest::newRow("unknown section caption")
            << QByteArray("## Budget\n") << 1
            << QStringLiteral("\"Budget\" is not a section of the plan; the");
        // Control characters in a caption come out escaped as \x codes in the message, so printing
        // the error cannot drive the terminal.
        QTest::newRow("a heading that would set the terminal's title and clear it")
            << QByteArray("## \x1B]0;owned\x07\x1B[2J\xC2\x9B\n") << 1
            << QStringLiteral("\"\\x1B]0;owned\\x07\\x1B[2J\\x9B\" is not a section");
        // A caption is cut to 80 characters followed by "..." in the message, whatever its length.
        QTest::newRow("a heading of a megabyte, shown shortened")
            << "## " + QByteArray(1024 * 1024, 'a') + "\n"
            << 1 << QStringLiteral("\"%1...\" is not a section").arg(QString(80, QLatin1Char('a')));
        // A heading whose "##" lacks its space is refused when it comes before any section, while
        // inside a section the same line only gives a warning.
        QTest::newRow("heading without its space in the head")
            << QByteArray("##pricing\nx\n") << 1
            << QStringLiteral("needs a space after \"##\": \"## Pricing\"");
        QTest::newRow("empty file") << QByteArray() << 1 << QStringLiteral("the file is empty");
        // Writing a plan that holds no statements yields only the head, which read refuses for
        // having no section heading.
        QTest::newRow("head only, as written from a store without sections")
            << PlanFile::write({QStringLiteral("Acme"), QStringLiteral("Launch"), {}}) << 6
            << QStringLiteral("no section heading");
        // One byte over PlanFile::kMaxFileSize is refused with no line number, so the size is
        // judged before any line is read.
        QTest::newRow("larger than any plan")
            << QByteArray(PlanFile::kMaxFileSize + 1, '\n') << 0 << QStringLiteral("larger than 64 MB");
        QTest::newRow("text before the first heading")
            << QByteArray("# Deckwright plan\nHello\n## Pricing\n") << 2
            << QStringLiteral("before the first section heading");
        QTest::newRow("invalid UTF-8")
            << QByteArray("## Pricing\na\nb\n\xC3\x28\n") << 4 << QStringLiteral("not valid UTF-8");
        // A multi-byte sequence cut off at the end of the file is refused as well, and the message
        // names the line it starts on.
        QTest::newRow("truncated UTF-8 at the end")
            << QByteArray("## Pricing\n\xE2\x82") << 2 << QStringLiteral("not valid UTF-8");
        QTest::newRow("a section twice") << QByteArray("## Pricing\na\n\n## Schedule\n## Pricing\n") << 5
                                         << QStringLiteral("already given on line 1");
        QTest::newRow("notes twice in a section")
            << QByteArray("## Pricing\na\n### Notes\nb\n### Notes\n") << 5
            << QStringLiteral("\"Pricing\" already has notes, from line 3");
        QTest::newRow("audience without sections") << QByteArray("Audience Board: \n## Pricing\n") << 1
                                                   << QStringLiteral("\"Board\" names no section");
        QTest::newRow("audience without a colon") << QByteArray("Audience Board Pricing\n## Pricing\n") << 1
                                                  << QStringLiteral("needs a colon after the name");
        QTest::newRow("audience without a name")
            << QByteArray("Audience : Pricing\n## Pricing\n") << 1 << QStringLiteral("has no name");
        QTest::newRow("audience with an empty caption")
            << QByteArray("Audience Board: Pricing,\n## Pricing\n") << 1
            << QStringLiteral("empty section name");
        QTest::newRow("audience naming a section twice")
            << QByteArray("Audience Board: Pricing, Schedule, pricing\n## Pricing\n") << 1
            << QStringLiteral("names the section \"Pricing\" twice");
        QTest::newRow("audience with a misspelt caption")
            << QByteArray("\nAudience Board: Pricng\n## Pricing\n") << 2
            << QStringLiteral("\"Pricng\" is not a section of the plan; did you mean \"Pricing\"?");
        // Audience names are compared without regard to case and extra spaces, so "board" repeats
        // "Board" and the message points to the first one.
        QTest::newRow("two audiences with one name")
            << QByteArray("Audience Board: Pricing\nAudience  board: Schedule\n## Pricing\n") << 2
            << QStringLiteral("\"board\" was already given on line 1");
        QTest::newRow("audience in a file without sections")
            << QByteArray("Audience Board: Pricing\n") << 1 << QStringLiteral("no section heading");
        QTest::newRow("product name twice")
            << QByteArray("Product name: a\nProduct name: b\n") << 2 << QStringLiteral("given twice");
    }

    // A file that is not a plan changes nothing: no entry, and no backup beside the store.
    void refusesMalformedFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const QString file = m_folder->filePath(QStringLiteral("bad.md"));
        QFile writer(file);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        writer.write(contents);
        writer.close();

        SettingsStore store(m_folder->filePath(QStringLiteral("store/settings.sqlite")));
        fill(store, guidancePlan());
        const auto before = entriesOf(store);
        QBuffer unused;
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // kExitFailure is expected for every row, and the error is prefixed with "file:line: ", or
        // with "file: " when the row's line is 0.
        QCOMPARE(ImportPlanCommand::run(store, file, unused, outStream, errStream), Commands::kExitFailure);
        QVERIFY2(
            err.contains(line ? QStringLiteral("%1:%2: ").arg(file).arg(line) : file + QStringLiteral(": ")),
            qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        // A refused file leaves every entry as it was and no .md backup beside the store.
        QCOMPARE(entriesOf(store), before);
        QVERIFY(
            QDir(m_folder->filePath(QStringLiteral("store"))).entryList({QStringLiteral("*.md")}).isEmpty());
    }

    // The installed program's own options: a plan out to standard output and back in, refused
    // while a window holds the plan.
    void programMovesPlans()
    {
        // The runtime folders get only the owner's read, write and search bits (0x7000 in Qt's
        // permission flags).
        QDir(m_folder->path()).mkpath(QStringLiteral("runtime/deckwright"));
        for (const char* folder : {"runtime", "runtime/deckwright"}) {
            QFile::setPermissions(m_folder->filePath(QString::fromLatin1(folder)),
                                  QFileDevice::Permissions(0x7000));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into the temporary folder, so the child's
        // store and its running-copy claim stay inside this test.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder->filePath(QStringLiteral("runtime")));
        // Starts the built program from DECKWRIGHT_PROGRAM_DIR with the captured environment,
        // which is taken by reference so later inserts reach later runs.
        const auto run = [&](const QStringList& arguments, const QByteArray& input = {}) {
            QProcess program;
            program.setProcessEnvironment(environment);
            program.start(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/deckwright"),
                          arguments);
            program.write(input);
            // Closing standard input lets an import from "-" reach the end of its input, and an
            // empty input makes an empty file.
            program.closeWriteChannel();
            // Waits at most 30 seconds; the exit code and both outputs are read whatever happened.
            program.waitForFinished(30000);
            return std::tuple{program.exitCode(), program.readAllStandardOutput(),
                              program.readAllStandardError()};
        };
        const QByteArray file = PlanFile::write(guidancePlan());

        {
            // This process must use the same runtime folder as the child, so that the child sees
            // this RunningCopy's claim.
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->filePath(QStringLiteral("runtime"))));
            RunningCopy window(
                RunningCopy::defaultFolder(m_folder->filePath("config/Orvessa/settings.sqlite")));
            // Claim::First means this process now holds the plan as an open window would, so the
            // import below must be refused.
            QCOMPARE(window.claim(), RunningCopy::Claim::First);
            const auto [status, out, err] = run({QStringLiteral("--import-plan"), QStringLiteral("-")}, file);
            QCOMPARE(status, Commands::kExitFailure);
            QVERIFY2(err.contains("close that window"), err.constData());
        }
        // With no store yet, export gives the file of an empty plan and must not create the
        // store's folder.
        const auto [exported, empty, none] = run({QStringLiteral("--export-plan"), QStringLiteral("-")});
        QCOMPARE(exported, 0);
        QCOMPARE(empty, PlanFile::write(Plan{}));
        // Nothing was stored yet, and writing the empty plan made no store.
        QVERIFY(!QFileInfo::exists(m_folder->filePath("config/Orvessa")));
        // Standard input is left empty here, so the import is refused as an empty file.
        const auto [refused, nothing, why] = run({QStringLiteral("--import-plan"), QStringLiteral("-")});
        QCOMPARE(refused, Commands::kExitFailure);

        const auto [imported, message, quiet] =
            run({QStringLiteral("--import-plan"), QStringLiteral("-")}, file);
        QCOMPARE(imported, 0);
        QVERIFY2(message.contains("plan-before-import-"), message.constData());
        const auto [status, out, err] = run({QStringLiteral("--export-plan"), QStringLiteral("-")});
        QCOMPARE(status, 0);
        // Exporting after the import reproduces the imported file byte for byte.
        QCOMPARE(out, file);

        // Our own guidance is well spelt; a word the dictionary lacks is listed with its slide.
        // No language set: English (US), whatever the machine's own.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const auto [wellSpelt, checkedOut, summary] = run({QStringLiteral("--check-spelling")});
        QCOMPARE(wellSpelt, 0);
        QVERIFY2(summary.endsWith("Spelling (en_US): no misspelt words\n"), summary.constData());
        QFile misspelt(m_folder->filePath(QStringLiteral("misspelt.md")));
        QVERIFY(misspelt.open(QIODevice::WriteOnly));
        // Misspellings are placed in the plan title and the Pricing statement, and the expected
        // list gives each word with its slide and field.
        misspelt.write("Product name: Zorbl\nPlan title: Zorbl's plann\n## Pricing\nWe recieve\n");
        misspelt.close();
        const auto [found, listedOut, list] =
            run({QStringLiteral("--check-spelling"), QStringLiteral("--plan"), misspelt.fileName()});
        QCOMPARE(found, Commands::kExitFailure);
        QVERIFY2(list.contains("slide 1 of 17, plan title: plann\n") &&
                     list.contains("slide 12 of 17, Pricing: recieve\n"),
                 list.constData());

        // A store found damaged was moved aside: the backup of an empty plan is no backup.
        QFile damaged(m_folder->filePath(QStringLiteral("config/Orvessa/settings.sqlite")));
        // Overwriting the store with bytes that are not a store makes the next export fail.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write("not a store") > 0);
        damaged.close();
        const QString backup = m_folder->filePath(QStringLiteral("backup.md"));
        const auto [failed, silent, notice] = run({QStringLiteral("--export-plan"), backup});
        QCOMPARE(failed, Commands::kExitFailure);
        // The failing export must say that nothing was written and must not create the named file.
        QVERIFY2(notice.contains("nothing was written") && !QFile::exists(backup), notice.constData());
    }

    void exportWritesOnlyTheNamedFile_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("another user's link in a shared folder") << "foreign link";
        QTest::newRow("the user's own link to a file") << "own link";
        QTest::newRow("an earlier file the user made private") << "private file";
    }

    // The file named is written or nothing is: never a link's target; an earlier file keeps its
    // mode; nothing is left beside it.
    void exportWritesOnlyTheNamedFile()
    {
        QFETCH(QString, plant);
        std::optional<SecondUser> other;
        // The foreign-link row needs a second account, and it is skipped when SecondUser reports
        // none is available.
        if (plant == "foreign link" && !other.emplace().available())
            QSKIP(qPrintable(other->skipReason()));
        const bool link = plant != "private file";
        const QString shared = m_folder->filePath(QStringLiteral("shared"));
        const QString destination = shared + QStringLiteral("/plan.md");
        // With a link, the file to protect lies outside the shared folder; in the private-file row
        // it is the destination itself.
        const QString victim = link ? m_folder->filePath(QStringLiteral("notes.txt")) : destination;
        QVERIFY(QDir().mkpath(shared) &&
                ::chmod(QFile::encodeName(shared).constData(), other ? 01777 : 0700) == 0);
        QFile notes(victim);
        // The protected file holds the five bytes "notes" and gets owner read and write only.
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes") == 5 &&
                notes.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        notes.close();
        QVERIFY(!link || QFile::link(victim, destination));
        // Hands the link to the second user, so the shared folder holds a link that another
        // account owns.
        QVERIFY(!other || other->give(destination));

        SettingsStore store(m_folder->filePath(QStringLiteral("store/settings.sqlite")));
        fill(store, guidancePlan());
        QBuffer unused;
        QTextStream err(stderr);
        // Export must fail on a link and succeed on a plain earlier file.
        QCOMPARE(ExportPlanCommand::run(store, destination, unused, err), link ? Commands::kExitFailure : 0);
        // Reading through the link still gives "notes", so its target was left untouched; the
        // plain file now holds the plan.
        QCOMPARE(readFile(destination), link ? QByteArray("notes") : PlanFile::write(guidancePlan()));
        // A private file keeps having no group or other bits after export writes over it.
        QCOMPARE(QFile::permissions(victim) & 0x0077, QFileDevice::Permissions());
        // Exactly one entry remains in the shared folder, so export leaves no temporary file
        // behind.
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    // The example users copy from must stay a valid plan that means what its text says.
    void documentedExampleIsAPlan()
    {
        const QByteArray page =
            readFile(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") + QStringLiteral("/docs/plan-format.md"));
        // Adding 12 skips the "```markdown\n" marker, which is 12 bytes long.
        const qsizetype start = page.indexOf("```markdown\n") + 12;
        const qsizetype end = page.indexOf("```\n", start);
        // A missing marker makes start -1 + 12 = 11, which fails start > 12, and a missing closing
        // fence fails end > start.
        QVERIFY(start > 12 && end > start);
        const Plan plan = PlanFile::read(page.mid(start, end - start));
        QCOMPARE(plan.productName, QStringLiteral("Orbit Kettle"));
        // Nine statements, one of them empty, as the next check shows.
        QCOMPARE(plan.statements.size(), size_t(9));
        QCOMPARE(plan.statements.at(key(5)), QString());
        QVERIFY(plan.statements.at(key(10)).endsWith(
            QStringLiteral("\r\n# 1 in its class on price per feature")));
        QVERIFY(plan.statements.at(key(4)).endsWith(QStringLiteral("\r\n    - Urban tea drinkers, 25-45")));
        QCOMPARE(plan.notes.at(notesKey(10)).count(QStringLiteral("\r\n")), 2);
        QCOMPARE(plan.audiences.size(), size_t(2));
        // The second audience lists its sections in the order the example writes them.
        QCOMPARE(plan.audiences[1].sections, (std::vector<QString>{key(10), key(11), key(15)}));
        // The example must come back unchanged when it is written and read again.
        QCOMPARE(PlanFile::read(PlanFile::write(plan)), plan);
    }

private:
    // Held in an optional so that init can replace the folder before each row.
    std::optional<QTemporaryDir> m_folder;
};

// The tests need no windows of their own, so a GUI-less application is enough to run them.
QTEST_GUILESS_MAIN(TestPlanFile)
#include "test_plan_file.moc"
