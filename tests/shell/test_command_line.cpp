/*
 * Checks the command line parser. Each data row gives the arguments, the Request that parse must
 * return, the exit status that answer must return, and pieces of text that must show up on
 * standard output and standard error. parse is always called before answer, and answer writes into
 * two strings so the output can be checked. For the requests that take a file, the row also checks
 * the file, plan file and audience read from the arguments, which it finds by their position.
 */
#include "shell/CommandLine.h"

#include <QTest>
#include <QTextStream>

using namespace deckwright;
using Request = CommandLine::Request;

// Without this declaration Request could not be used as a QTest data column type.
Q_DECLARE_METATYPE(CommandLine::Request)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("exitStatus");
    // What standard output and standard error must hold; an empty column means nothing at all.
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");

    // These are pieces of text that help output must contain. The trailing space in "--check "
    // means that only a line for --check itself can match, not a line for --check-template or
    // --check-spelling.
    const QStringList help{"Usage: deckwright [options]",
                           "--help",
                           "--version",
                           "--export-plan <file>",
                           "--import-plan <file>",
                           "--export <deck>",
                           "--plan <file>",
                           "--template <file>",
                           "--check-template <file>",
                           "--use-template <template>",
                           "--check "};
    // A mistake prints this usage line to standard error after its message.
    const QStringList mistakeHelp{"Usage: deckwright [options]"};
    QTest::newRow("no options open the window")
        << QStringList{} << Request::OpenWindow << 0 << QStringList{} << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << Request::ShowHelp << 0 << help << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << Request::ShowHelp << 0 << help << QStringList{};
    // When both options are given, help is shown and version is not.
    QTest::newRow("help wins over version")
        << QStringList{"--version", "--help"} << Request::ShowHelp << 0 << help << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << Request::ShowVersion << 0
                               << QStringList{"Deckwright " DECKWRIGHT_VERSION "\n"} << QStringList{};
    // This row checks only the start of the version line, so it does not depend on the version
    // number.
    QTest::newRow("-v") << QStringList{"-v"} << Request::ShowVersion << 0 << QStringList{"Deckwright "}
                        << QStringList{};
    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << Request::Mistake << 2 << QStringList{}
        << (QStringList{"deckwright: Unknown option 'bogus'."} + mistakeHelp);
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << Request::Mistake << 2 << QStringList{} << (QStringList{"'x'"} + mistakeHelp);
    // "-hv" is one unknown option. It is not read as -h followed by -v.
    QTest::newRow("letters are not read as several short options")
        << QStringList{"-hv"} << Request::Mistake << 2 << QStringList{} << QStringList{"'hv'"};
    // An argument that is not an option is a mistake; the program takes no positional arguments.
    QTest::newRow("an argument the program takes none of")
        << QStringList{"plan.txt"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"Unexpected argument 'plan.txt'."};
    // -platform and -style each take a value and -reverse takes none, and all of them still lead
    // to OpenWindow.
    QTest::newRow("the window system's options are left to it")
        << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"} << Request::OpenWindow << 0
        << QStringList{} << QStringList{};
    // "-" is taken as a file name here, and the test expects it back from file().
    QTest::newRow("--export-plan to standard output")
        << QStringList{"--export-plan", "-"} << Request::ExportPlan << 0 << QStringList{} << QStringList{};
    QTest::newRow("--import-plan") << QStringList{"--import-plan", "plan.md"} << Request::ImportPlan << 0
                                   << QStringList{} << QStringList{};
    QTest::newRow("--export from a plan file") << QStringList{"--export", "deck.pdf", "--plan", "plan.md"}
                                               << Request::ExportDeck << 0 << QStringList{} << QStringList{};
    QTest::newRow("--use-template by name") << QStringList{"--use-template", "light"} << Request::UseTemplate
                                            << 0 << QStringList{} << QStringList{};
    QTest::newRow("--template without --export")
        << QStringList{"--template", "team.potx"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"--template belongs with --export"};
    QTest::newRow("--check-template with --use-template")
        << QStringList{"--check-template", "a.pptx", "--use-template", "b.pptx"} << Request::Mistake << 2
        << QStringList{} << QStringList{"only one of"};
    QTest::newRow("--plan without --export") << QStringList{"--plan", "plan.md"} << Request::Mistake << 2
                                             << QStringList{} << QStringList{"--plan belongs with --export,"};
    QTest::newRow("--check-spelling of a plan file")
        << QStringList{"--check-spelling", "--plan", "plan.md"} << Request::CheckSpelling << 0
        << QStringList{} << QStringList{};
    QTest::newRow("--check-spelling with --import-plan")
        << QStringList{"--check-spelling", "--import-plan", "plan.md"} << Request::Mistake << 2
        << QStringList{} << QStringList{"--check-spelling goes alone or with --export."};
    QTest::newRow("--check with a plan file and a template")
        << QStringList{"--check", "--plan", "plan.md", "--template", "team.pptx"} << Request::Check << 0
        << QStringList{} << QStringList{};
    // --check given with --export does not change the request; it stays ExportDeck.
    QTest::newRow("--check with --export") << QStringList{"--export", "deck.pptx", "--check"}
                                           << Request::ExportDeck << 0 << QStringList{} << QStringList{};
    QTest::newRow("--check with --use-template")
        << QStringList{"--check", "--use-template", "light"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"--check goes alone or with --export."};
    QTest::newRow("two commands at once")
        << QStringList{"--export-plan", "a.md", "--import-plan", "b.md"} << Request::Mistake << 2
        << QStringList{} << QStringList{"only one of"};
    // The ".PDF" extension is in upper case and is still accepted for --notes-pages.
    QTest::newRow("--export of notes pages for one audience")
        << QStringList{"--export", "handout.PDF", "--plan", "plan.md", "--audience", "Board", "--notes-pages"}
        << Request::ExportDeck << 0 << QStringList{} << QStringList{};
    QTest::newRow("--audience without --export")
        << QStringList{"--audience", "Board"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"--audience belongs with --export or --check"};
    QTest::newRow("--check of one audience's deck")
        << QStringList{"--check", "--plan", "plan.md", "--audience", "Board"} << Request::Check << 0
        << QStringList{} << QStringList{};
    // The same option with a .pptx deck is a mistake, with exit status 2.
    QTest::newRow("--notes-pages with a .pptx")
        << QStringList{"--export", "deck.pptx", "--notes-pages"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"--notes-pages belongs with --export of a .pdf"};
    QTest::newRow("--pdf-ua with a .pdf")
        << QStringList{"--export", "deck.pdf", "--plan", "plan.md", "--pdf-ua"} << Request::ExportDeck << 0
        << QStringList{} << QStringList{};
    QTest::newRow("--pdf-ua with a .pptx")
        << QStringList{"--export", "deck.pptx", "--pdf-ua"} << Request::Mistake << 2 << QStringList{}
        << QStringList{"--pdf-ua belongs with --export of a .pdf"};
    QTest::newRow("--export without its deck")
        << QStringList{"--export"} << Request::Mistake << 2 << QStringList{} << QStringList{"Missing value"};
    // An option meant for the window system still needs its value, or parsing fails.
    QTest::newRow("a window system option without its value")
        << QStringList{"-platform"} << Request::Mistake << 2 << QStringList{} << QStringList{"Missing value"};
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(int, exitStatus);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);

    CommandLine commandLine;
    // The argument lists in the data leave out the program name, so it is added in front to stand
    // for the first argument.
    QCOMPARE(commandLine.parse(QStringList{"deckwright"} + arguments), request);
    QString outText;
    QString errText;
    QTextStream outStream(&outText);
    QTextStream errStream(&errText);
    QCOMPARE(commandLine.answer(outStream, errStream), exitStatus);
    if (request == Request::ExportPlan || request == Request::ImportPlan || request == Request::ExportDeck) {
        // The file is the value of the first option, at index 1. The plan file is taken from index
        // 3, and value() returns an empty string when the row has fewer than four arguments. So
        // "--import-plan plan.md" must give an empty plan file.
        QCOMPARE(commandLine.file(), arguments.at(1));
        QCOMPARE(commandLine.planFile(), arguments.value(3));
        QCOMPARE(commandLine.audience(),
                 arguments.contains("--audience") ? QStringLiteral("Board") : QString());
    }
    if (request == Request::Check) {
        QCOMPARE(commandLine.audience(),
                 arguments.contains("--audience") ? QStringLiteral("Board") : QString());
    }
    // Output is not checked for OpenWindow rows; only the request and the exit status are.
    if (request == Request::OpenWindow) {
        return;
    }
    // Whether each stream is empty must match the expected column, so a request that should stay
    // silent can't print anything.
    QCOMPARE(outText.isEmpty(), out.isEmpty());
    QCOMPARE(errText.isEmpty(), err.isEmpty());
    for (const QString& part : out) {
        QVERIFY2(outText.contains(part), qPrintable(outText));
    }
    for (const QString& part : err) {
        QVERIFY2(errText.contains(part), qPrintable(errText));
    }
    // The options kept for the window system are no business of the user's.
    if (request == Request::ShowHelp) {
        QVERIFY(!outText.contains("platform"));
    }
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
