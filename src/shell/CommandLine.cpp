/*
 * Turns the program's arguments into one Request, with the file it names, and answers the requests
 * that need only text. The constructor declares every option once in m_parser; parse() resets
 * m_mistake and m_file, lets the parser read the arguments, then tests the combinations in a fixed
 * order, where the first test that matches decides the request. parse() must run before answer(),
 * which reads m_request and m_mistake from the latest parse: help, version and mistakes are
 * printed there with their exit code, and every other request returns success without writing
 * anything.
 */
#include "shell/CommandLine.h"

#include "shell/ProductNames.h"

#include <QCoreApplication>
#include <QTextStream>

#ifndef DECKWRIGHT_VERSION
// A build that does not define the version still compiles; --version then prints the product title
// followed by "unknown".
#define DECKWRIGHT_VERSION "unknown"
#endif

namespace deckwright {
namespace {

// Options that QGuiApplication takes out of the arguments itself. They are declared, hidden from
// the help, only so that a start such as "deckwright -platform offscreen" is not refused here.
QList<QCommandLineOption> windowSystemOptions()
{
    QList<QCommandLineOption> options;
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
          "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title"}) {
        // A value name makes the option take the next argument, so in "-platform offscreen" the
        // word offscreen is its value and not a positional argument, which parse() would refuse as
        // unexpected.
        options.append(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    // These take no value, so a word after them counts as a positional argument.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        options.append(QCommandLineOption(QString::fromLatin1(name)));
    }
    for (QCommandLineOption& option : options) {
        // Hidden only from the help text; parsing them is unchanged.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
    return options;
}

} // namespace

// Each option's second string is what the help shows for it; a third names the value the option
// takes, so options given only two strings, such as --office and --check, are plain switches.
CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Show the program's version and exit.")),
      m_exportPlan(QStringLiteral("export-plan"),
                   QStringLiteral("Write the stored plan as a Markdown plan file to <file>, or to standard "
                                  "output when <file> is -, and exit."),
                   QStringLiteral("file")),
      m_importPlan(
          QStringLiteral("import-plan"),
          QStringLiteral("Make the plan file <file> (- for standard input) the stored plan and exit. "
                         "The plan stored so far is first saved beside the store; refused while "
                         "the Deckwright window is open."),
          QStringLiteral("file")),
      m_export(QStringLiteral("export"),
               QStringLiteral("Fill the presentation template from the plan without a window and save it "
                              "as <deck>, ending in .pptx, .odp or .pdf, then exit."),
               QStringLiteral("deck")),
      m_plan(QStringLiteral("plan"),
             QStringLiteral("With --export or --check-spelling: take the plan from the plan file <file> "
                            "instead of the stored plan, which stays as it is. "
                            "/usr/share/doc/deckwright/plan-format.md describes plan files."),
             QStringLiteral("file")),
      m_template(QStringLiteral("template"),
                 QStringLiteral("With --export: fill the template <file> (.pptx, .potx, .odp or .otp) for "
                                "this deck instead of the one chosen with --use-template."),
                 QStringLiteral("file")),
      m_checkTemplate(
          QStringLiteral("check-template"),
          QStringLiteral("Check that the presentation <file> (.pptx, .potx, .odp or .otp) holds the slides "
                         "and named shapes Deckwright fills, print one line per gap, and exit: 0 when it "
                         "fits, 1 when it does not, 2 when it cannot be read. See "
                         "/usr/share/doc/deckwright/own-template.md for making one."),
          QStringLiteral("file")),
      m_useTemplate(
          QStringLiteral("use-template"),
          QStringLiteral("Make <template> the template of every later deck, from the window and from "
                         "--export alike: a presentation file that passes --check-template (a private "
                         "copy is kept), \"light\" for the light template that comes with Deckwright, or "
                         "\"default\" for Deckwright's own. A file that does not fit changes nothing."),
          QStringLiteral("template")),
      m_office(QStringLiteral("office"),
               QStringLiteral("With --export of a .pptx: have LibreOffice make the deck instead of "
                              "writing the file directly.")),
      m_checkSpelling(
          QStringLiteral("check-spelling"),
          QStringLiteral("List the words the spelling dictionary does not know, slide by slide, on "
                         "standard error. Alone: for the stored plan (or --plan), then exit, with "
                         "status 1 when there are any. With --export: before the deck is written.")),
      m_check(QStringLiteral("check"),
              QStringLiteral("Check the deck the stored plan (or --plan) would make from the template (or "
                             "--template) before it is sent: text shrunk to fit, misspelt words, guidance "
                             "left in, fonts this machine lacks, pictures without alt text, slides without "
                             "a title, and the rules presentation programs enforce. One line per finding, "
                             "slide by slide, then exit: 0 when nothing is found, 1 when something is, 2 "
                             "when the plan or template cannot be read. With --export: the findings go to "
                             "standard error first and the deck is written all the same; exit 3 when it was "
                             "written and something was found.")),
      m_audience(QStringLiteral("audience"),
                 QStringLiteral("With --export: a deck of only the slides the plan's audience <name> sees, "
                                "in its order, after slide 1. With --check: check that deck. An unknown "
                                "name lists the known ones."),
                 QStringLiteral("name")),
      m_notesPages(QStringLiteral("notes-pages"),
                   QStringLiteral("With --export of a .pdf: write notes pages, each slide with its speaker "
                                  "notes beneath, as a handout.")),
      m_pdfUa(QStringLiteral("pdf-ua"),
              QStringLiteral("With --export of a .pdf: ask for PDF/UA, the form of tagged PDF that "
                             "accessibility checkers test. Every .pdf is tagged for screen readers, "
                             "with the plan title as its title and the plan's language."))
{
    // Printed above the option list in helpText().
    m_parser.setApplicationDescription(
        QStringLiteral("Write a product marketing plan section by section and have the presentation\n"
                       "program fill a presentation from it. Without options the plan editor opens;\n"
                       "if it is open already, its window comes to the front instead."));
    // Qt's own options are written with a single dash; "-platform" must not read as "-p -l ...".
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // --help and --version are declared as plain options, so parse() decides when they win and
    // answer() prints them.
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addOptions({m_exportPlan, m_importPlan, m_export, m_plan, m_template, m_checkTemplate,
                         m_useTemplate, m_office, m_checkSpelling, m_check, m_audience, m_notesPages,
                         m_pdfUa});
    // Added last, after Deckwright's own options, and all hidden from the help.
    m_parser.addOptions(windowSystemOptions());
}

CommandLine::Request CommandLine::parse(const QStringList& arguments)
{
    m_mistake.clear();
    m_file.clear();
    // Unknown options and missing values stop here with Qt's own message, before --help is looked
    // at: "--help --bogus" is a mistake, not help.
    if (!m_parser.parse(arguments)) {
        m_mistake = m_parser.errorText();
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_help)) {
        m_request = Request::ShowHelp;
    } else if (m_parser.isSet(m_version)) {
        m_request = Request::ShowVersion;
    } else if (int(m_parser.isSet(m_exportPlan)) + int(m_parser.isSet(m_importPlan)) +
                   int(m_parser.isSet(m_export)) + int(m_parser.isSet(m_checkTemplate)) +
                   int(m_parser.isSet(m_useTemplate)) >
               1) {
        m_mistake =
            QStringLiteral("Give only one of --export-plan, --import-plan, --export, --check-template "
                           "and --use-template.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_checkSpelling) &&
               (m_parser.isSet(m_exportPlan) || m_parser.isSet(m_importPlan) ||
                m_parser.isSet(m_checkTemplate) || m_parser.isSet(m_useTemplate))) {
        m_mistake = QStringLiteral("--check-spelling goes alone or with --export.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_check) &&
               (m_parser.isSet(m_exportPlan) || m_parser.isSet(m_importPlan) ||
                m_parser.isSet(m_checkTemplate) || m_parser.isSet(m_useTemplate))) {
        m_mistake = QStringLiteral("--check goes alone or with --export.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_plan) && !m_parser.isSet(m_export) && !m_parser.isSet(m_checkSpelling) &&
               !m_parser.isSet(m_check)) {
        m_mistake = QStringLiteral("--plan belongs with --export, --check-spelling or --check.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_template) && !m_parser.isSet(m_export) && !m_parser.isSet(m_check)) {
        m_mistake =
            QStringLiteral("--template belongs with --export or --check; to keep a template for every "
                           "deck, use --use-template.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_office) && !m_parser.isSet(m_export)) {
        m_mistake = QStringLiteral("--office belongs with --export.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_audience) && !m_parser.isSet(m_export) && !m_parser.isSet(m_check)) {
        m_mistake = QStringLiteral("--audience belongs with --export or --check.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_notesPages) &&
               !m_parser.value(m_export).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        m_mistake = QStringLiteral("--notes-pages belongs with --export of a .pdf.");
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_pdfUa) &&
               !m_parser.value(m_export).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        m_mistake = QStringLiteral("--pdf-ua belongs with --export of a .pdf.");
        m_request = Request::Mistake;
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_mistake =
            QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().constFirst());
        m_request = Request::Mistake;
    } else if (m_parser.isSet(m_exportPlan)) {
        m_file = m_parser.value(m_exportPlan);
        m_request = Request::ExportPlan;
    } else if (m_parser.isSet(m_importPlan)) {
        m_file = m_parser.value(m_importPlan);
        m_request = Request::ImportPlan;
    } else if (m_parser.isSet(m_export)) {
        m_file = m_parser.value(m_export);
        m_request = Request::ExportDeck;
    } else if (m_parser.isSet(m_checkTemplate)) {
        m_file = m_parser.value(m_checkTemplate);
        m_request = Request::CheckTemplate;
    } else if (m_parser.isSet(m_useTemplate)) {
        m_file = m_parser.value(m_useTemplate);
        m_request = Request::UseTemplate;
    } else if (m_parser.isSet(m_check)) {
        // The spelling is part of the check.
        m_request = Request::Check;
    } else if (m_parser.isSet(m_checkSpelling)) {
        m_request = Request::CheckSpelling;
    } else {
        // No option at all, or only window-system options such as -platform, opens the editor.
        m_request = Request::OpenWindow;
    }
    return m_request;
}

// argv[0] is passed on too, as QCommandLineParser::parse() takes the first entry as the program
// name; fromLocal8Bit decodes each argument by the system locale.
CommandLine::Request CommandLine::parse(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return parse(arguments);
}

int CommandLine::answer(QTextStream& out, QTextStream& err) const
{
    switch (m_request) {
    case Request::ShowHelp:
        out << helpText();
        // Flushed here, so the text reaches the device before the caller goes on or exits.
        out.flush();
        return kExitSuccess;
    case Request::ShowVersion:
        out << versionText() << '\n';
        out.flush();
        return kExitSuccess;
    case Request::Mistake:
        // A mistake prints the reason, a blank line and the full help to the error stream, and
        // yields kExitUsage.
        err << "deckwright: " << m_mistake << "\n\n" << helpText();
        err.flush();
        return kExitUsage;
    // Every request is listed with no default, so a compiler that warns on unhandled enum values
    // flags a new request left out here.
    case Request::OpenWindow:
    case Request::ExportPlan:
    case Request::ImportPlan:
    case Request::ExportDeck:
    case Request::CheckTemplate:
    case Request::UseTemplate:
    case Request::CheckSpelling:
    case Request::Check:
        break;
    }
    return kExitSuccess;
}

QString CommandLine::helpText() const
{
    QString text = m_parser.helpText();
    // Without an application object Qt cannot name the program in its usage line.
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("deckwright"));
    return text;
}

QString CommandLine::versionText() const
{
    // The product title and the build's version, separated by a space.
    return QStringLiteral("%1 %2").arg(kProductTitle, QStringLiteral(DECKWRIGHT_VERSION));
}

} // namespace deckwright
