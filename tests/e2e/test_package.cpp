// The Debian package as apt would meet it: built from the build's install rules into a folder
// of its own, checked with Debian's own tools, and its program started from the unpacked files.
// Nothing is installed on this machine.

#include "support/DesktopSession.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace deckwright::e2e;

namespace {

// Holds one external tool run: the exit code, with -1 meaning the tool did not start, ran past its
// time or ended by a crash, and its standard output and error merged into one text.
struct ToolRun
{
    int exitCode = -1;
    QString output;
};

// The five-minute default leaves room for the slowest callers, the package build and lintian.
// Every failure is folded into an exit code of -1, so callers need only compare with 0.
ToolRun runTool(const QString& tool, const QStringList& arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    // A tool that is missing never reaches waitForFinished. Killing and then waiting keeps a
    // timed-out child from outliving the call. The output then carries Qt's error string, not what
    // the tool printed.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, tool + QStringLiteral(" did not run to its end: ") + process.errorString()};
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    // A crashed process has no meaningful exit code, so CrashExit becomes -1 and fails every check
    // against 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
}

} // namespace

// initTestCase builds, lists and unpacks the package once. Every later slot only reads the four
// members it fills, so a failed initTestCase leaves nothing for them to check.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_data();
    void lists();
    void holdsNothingFromElsewhereAndNothingPrivate();
    void control_data();
    void control();
    void debianToolsAgree_data();
    void debianToolsAgree();
    void commandLineMatchesPackageAndManualPage();
    void programStartsFromTheUnpackedFiles();

private:
    // Owns every file the test makes. The package and the unpacked tree go away with the test
    // object.
    QTemporaryDir m_work;
    QString m_package;
    // The folder that dpkg -x fills; paths below it mirror those under / on an installed system.
    QString m_root;
    // What dpkg-deb -c lists, as "./usr/bin/deckwright -> ../lib/deckwright/deckwright" for links.
    QStringList m_entries;
    // The mode column of each entry, as "drwxr-xr-x".
    QStringList m_modes;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Under a restrictive umask, so that the modes checked below are the package's own.
    const ToolRun cpack = runTool(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("umask 077 && exec \"$0\" \"$@\""),
                                   QStringLiteral(DECKWRIGHT_CPACK_COMMAND), QStringLiteral("--config"),
                                   QStringLiteral(DECKWRIGHT_BUILD_DIR "/CPackConfig.cmake"),
                                   QStringLiteral("-B"), m_work.path()});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    // The name follows the Debian form name_version_arch. For example, version 1.2.0 gives
    // deckwright_1.2.0_amd64.deb.
    m_package = m_work.filePath(QStringLiteral("deckwright_" DECKWRIGHT_VERSION "_amd64.deb"));
    QVERIFY2(QFileInfo::exists(m_package), qPrintable(cpack.output));

    const ToolRun listing = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
    QVERIFY2(listing.exitCode == 0, qPrintable(listing.output));
    // Mode, owner, size, date and time come before the path.
    static const QRegularExpression columns(
        QStringLiteral("^(\\S+)\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s+(.*)$"));
    // Capture 1 is the mode and capture 2 is everything after the time column. A link therefore
    // keeps its " -> target" tail, which the link row in lists_data relies on.
    for (const QString& line : listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = columns.match(line);
        // A line that does not match fails the setup at once, rather than leaving m_modes and
        // m_entries out of step.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        m_modes << match.captured(1);
        m_entries << match.captured(2);
    }

    m_root = m_work.filePath(QStringLiteral("root"));
    // Unpacking only copies the files out. The "@root" paths in debianToolsAgree and the program
    // start resolve inside this folder.
    const ToolRun unpack = runTool(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_package, m_root});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
}

void TestPackage::lists_data()
{
    // Each row is one entry in dpkg-deb -c form, with the leading "./". The link row names its
    // target too, so a link pointing elsewhere fails.
    QTest::addColumn<QString>("entry");
    QTest::newRow("program") << QStringLiteral("./usr/lib/deckwright/deckwright");
    QTest::newRow("template") << QStringLiteral("./usr/lib/deckwright/marketing_plan.pptx");
    QTest::newRow("light template") << QStringLiteral("./usr/lib/deckwright/marketing_plan_light.pptx");
    QTest::newRow("hand cursor") << QStringLiteral("./usr/lib/deckwright/HAND-M.CUR");
    QTest::newRow("command") << QStringLiteral("./usr/bin/deckwright -> ../lib/deckwright/deckwright");
    QTest::newRow("desktop entry") << QStringLiteral(
        "./usr/share/applications/example.orvessa.deckwright.desktop");
    // addRow's %s gives row names such as "icon 48". Both %1 placeholders take the size, giving
    // the folder 48x48.
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256"}) {
        QTest::addRow("icon %s", size)
            << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/deckwright.png").arg(QLatin1String(size));
    }
    QTest::newRow("metainfo") << QStringLiteral(
        "./usr/share/metainfo/example.orvessa.deckwright.metainfo.xml");
    QTest::newRow("manual page") << QStringLiteral("./usr/share/man/man1/deckwright.1.gz");
    QTest::newRow("copyright") << QStringLiteral("./usr/share/doc/deckwright/copyright");
    QTest::newRow("changelog") << QStringLiteral("./usr/share/doc/deckwright/changelog.gz");
    QTest::newRow("plan file format") << QStringLiteral("./usr/share/doc/deckwright/plan-format.md");
    QTest::newRow("template guide") << QStringLiteral("./usr/share/doc/deckwright/own-template.md");
}

void TestPackage::lists()
{
    QFETCH(QString, entry);
    // On failure the whole listing is printed, showing what was packed instead.
    QVERIFY2(m_entries.contains(entry), qPrintable(m_entries.join(QLatin1Char('\n'))));
}

void TestPackage::holdsNothingFromElsewhereAndNothingPrivate()
{
    // Both lists were filled by the same loop, so index i names the same entry in each.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString& entry = m_entries.at(i);
        const QString& mode = m_modes.at(i);
        // Every user must be able to run the program; nobody but root may change what it reads.
        const QString expectedMode = mode.startsWith(QLatin1Char('d'))   ? QStringLiteral("drwxr-xr-x")
                                     : mode.startsWith(QLatin1Char('l')) ? QStringLiteral("lrwxrwxrwx")
                                     : entry == QLatin1String("./usr/lib/deckwright/deckwright")
                                         ? QStringLiteral("-rwxr-xr-x")
                                         : QStringLiteral("-rw-r--r--");
        // Directories are tested first, then links, then the single executable; anything else must
        // be a plain file readable by all. A folder made under the build's umask 077 would read
        // drwx------ and fail here.
        QVERIFY2(mode == expectedMode, qPrintable(mode + QLatin1Char(' ') + entry));
        // "./" is the archive's own root entry. Every other path must lie under /usr.
        QVERIFY2(entry == QLatin1String("./") || entry.startsWith(QLatin1String("./usr/")),
                 qPrintable(entry));
        QVERIFY2(!entry.startsWith(QLatin1String("./usr/local/")), qPrintable(entry));
        QVERIFY2(!entry.contains(QLatin1String(DECKWRIGHT_BUILD_DIR)), qPrintable(entry));
    }
}

void TestPackage::control_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    // Each pattern is a regular expression searched anywhere in the field's value, so exact rows
    // are anchored. "(^|, )" and "(,|$)" match one item of a comma-separated list. For example,
    // "libreoffice-impress (>= 7)" fails the office row because of its version.
    QTest::newRow("name") << "Package"
                          << "^deckwright$";
    // The version is joined into the pattern as a string literal. Its dots stay regular-expression
    // wildcards.
    QTest::newRow("version") << "Version"
                             << "^" DECKWRIGHT_VERSION "$";
    QTest::newRow("the office") << "Depends"
                                << "(^|, )libreoffice-impress(,|$)";
    QTest::newRow("Qt widgets") << "Depends"
                                << "(^|, )libqt6widgets6 \\(>= [0-9.]+\\)";
    QTest::newRow("SQLite") << "Depends"
                            << "(^|, )libsqlite3-0 \\(>= [0-9.]+\\)";
    QTest::newRow("office libraries") << "Depends"
                                      << "(^|, )libuno-cppu3 \\(";
    QTest::newRow("fonts") << "Depends"
                           << "(^|, )fonts-liberation2(,|$)";
    QTest::newRow("Wayland plugin") << "Recommends"
                                    << "(^|, )qt6-wayland(,|$)";
    QTest::newRow("spelling library") << "Depends"
                                      << "(^|, )libhunspell-[0-9.]+-0(,|$)";
    QTest::newRow("English dictionary") << "Recommends"
                                        << "(^|, )hunspell-en-us(,|$)";
    QTest::newRow("maintainer") << "Maintainer"
                                << "^Orvessa <[a-z]+@orvessa\\.example>$";
    QTest::newRow("homepage") << "Homepage"
                              << "^https://www\\.orvessa\\.example/";
    QTest::newRow("description") << "Description"
                                 << "“Start Creating Template”";
}

void TestPackage::control()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    // dpkg-deb -f prints the field's value followed by a newline. trimmed drops that newline so
    // the "$" anchors can match.
    const ToolRun read = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, field});
    QCOMPARE(read.exitCode, 0);
    const QString value = read.output.trimmed();
    QVERIFY2(value.contains(QRegularExpression(pattern)), qPrintable(field + QStringLiteral(": ") + value));
}

void TestPackage::debianToolsAgree_data()
{
    // The arguments hold "@package" and "@root", because those paths exist only after initTestCase
    // has run.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    // Every lintian warning is either mended or explained in the package's overrides file.
    QTest::newRow("lintian") << "lintian" << QStringList{"--fail-on", "error,warning", "@package"};
    // Also checks that the metainfo's launchable names the desktop entry the package holds.
    QTest::newRow("software centre") << "appstreamcli" << QStringList{"validate-tree", "--no-net", "@root"};
    QTest::newRow("desktop entry") << "desktop-file-validate"
                                   << QStringList{
                                          "@root/usr/share/applications/example.orvessa.deckwright.desktop"};
}

void TestPackage::debianToolsAgree()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    // The replacement works inside each string, so "@root/usr/..." becomes a full path.
    arguments.replaceInStrings(QStringLiteral("@package"), m_package);
    arguments.replaceInStrings(QStringLiteral("@root"), m_root);
    const ToolRun run = runTool(tool, arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // Some of them report warnings without failing.
    static const QRegularExpression complaint(QStringLiteral("^(E|W): |error:|warning:"),
                                              QRegularExpression::MultilineOption |
                                                  QRegularExpression::CaseInsensitiveOption);
    // This rejects lines beginning "E: " or "W: ", and "error:" or "warning:" anywhere, in any
    // case.
    QVERIFY2(!run.output.contains(complaint), qPrintable(run.output));
}

void TestPackage::commandLineMatchesPackageAndManualPage()
{
    // This is the unpacked link, which resolves to ../lib/deckwright/deckwright inside m_root.
    const QString command = m_root + QStringLiteral("/usr/bin/deckwright");
    const ToolRun version = runTool(command, {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // Output is merged, so any extra line on standard error also fails this exact comparison.
    QCOMPARE(version.output, QStringLiteral("Deckwright " DECKWRIGHT_VERSION "\n"));

    const ToolRun help = runTool(command, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const ToolRun page =
        runTool(QStringLiteral("gzip"),
                {QStringLiteral("-dc"), m_root + QStringLiteral("/usr/share/man/man1/deckwright.1.gz")});
    QCOMPARE(page.exitCode, 0);
    // The page writes a dash as "\-".
    const QString pageText = QString(page.output).remove(QLatin1Char('\\'));
    // Only long options at the start of a word are taken. For example, "  -h, --help  Displays
    // help" yields "--help".
    static const QRegularExpression option(QStringLiteral("(?:^|\\s)(--[a-z][a-z-]*)"));
    int options = 0;
    for (const QRegularExpressionMatch& match : option.globalMatch(help.output)) {
        ++options;
        QVERIFY2(pageText.contains(match.captured(1)),
                 qPrintable(match.captured(1) + QStringLiteral(" is missing")));
    }
    // At least two options must be found, so a help text that prints no options cannot pass with
    // nothing checked.
    QVERIFY2(options >= 2, qPrintable(help.output));
}

void TestPackage::programStartsFromTheUnpackedFiles()
{
    const QString missing = missingDesktopTool();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    }
    PrivateDisplay display;
    QVERIFY(!display.name().isEmpty());
    FreshHome home;
    QVERIFY(home.isValid());
    Desktop desktop(display.name());

    // The command is a link; the program finds its side files beside the file it points to.
    ProgramProcess program(m_root + QStringLiteral("/usr/bin/deckwright"), home.environment(display.name()));
    // If no main window appears within 60 s, the program's output is shown as the reason.
    const std::optional<WindowInfo> window = desktop.waitForMainWindow(program.pid(), 60000);
    QVERIFY2(window, qPrintable(program.output()));
    desktop.keepScreenshot(QStringLiteral("package-main-window"));
    // Exactly one window shows: the main window, with no message box beside it.
    QCOMPARE(desktop.visibleWindows(program.pid()).size(), 1);

    QVERIFY(desktop.closeWindow(window->id));
    // Closing the window must end the program within 30 s with exit code 0.
    QVERIFY2(program.waitForExit(30000), qPrintable(program.output()));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
