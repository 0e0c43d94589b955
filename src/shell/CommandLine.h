#pragma once

#include <QCommandLineParser>
#include <QStringList>

class QTextStream;

namespace deckwright {

// The program's command line: every option it knows is declared in the constructor, so help,
// parsing and the answers printed without a window all come from one list.
//
// Parsing needs no application object, so that "--help" works on a terminal without a
// display; the options that Qt's own GUI start-up reads (-platform, -style, ...) are accepted
// and left to it.
class CommandLine
{
public:
    // What the arguments ask the program to do.
    enum class Request {
        OpenWindow,
        ShowHelp,
        ShowVersion,
        // Plan files and decks, made without a window.
        ExportPlan,
        ImportPlan,
        ExportDeck,
        // Templates: check a file against what the generator needs, choose the user's template.
        CheckTemplate,
        UseTemplate,
        // The misspelt words of a plan, listed without a window.
        CheckSpelling,
        // Everything that would hinder a deck's readers, listed before it is sent.
        Check,
        // An unknown option, a missing value or an argument the program takes none of.
        Mistake,
    };

    // Exit statuses of a run that opens no window.
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitUsage = 2;

    CommandLine();

    // arguments holds the program name first, as argv does.
    Request parse(const QStringList& arguments);
    Request parse(int argc, char* argv[]);
    Request request() const { return m_request; }

    // Prints the answer to a request that opens no window and returns the exit status.
    int answer(QTextStream& out, QTextStream& err) const;

    QString helpText() const;
    QString versionText() const;
    // Why the last parse failed; empty when it did not.
    QString mistake() const { return m_mistake; }

    // --check-spelling was given, alone or with --export.
    bool checkSpelling() const { return m_parser.isSet(m_checkSpelling); }
    // --check was given, alone or with --export.
    bool check() const { return m_parser.isSet(m_check); }

    // The file named by --export-plan, --import-plan, --export, --check-template or
    // --use-template (where it may also be a shipped template's name), whichever was given.
    QString file() const { return m_file; }
    // The plan file given with --export, --check-spelling or --check; empty for the stored plan.
    QString planFile() const { return m_parser.value(m_plan); }
    // The template given with --export or --check for that deck alone; empty for the user's
    // chosen one.
    QString templateFile() const { return m_parser.value(m_template); }
    // --office: the deck is made by the office even where the program could write it itself.
    bool forceOffice() const { return m_parser.isSet(m_office); }
    // --audience NAME: the deck holds only that audience's slides; empty for the full deck.
    QString audience() const { return m_parser.value(m_audience); }
    // --notes-pages: a .pdf deck of notes pages, each slide with its speaker notes beneath.
    bool notesPages() const { return m_parser.isSet(m_notesPages); }
    // --pdf-ua: a .pdf deck in the PDF/UA form.
    bool pdfUniversalAccess() const { return m_parser.isSet(m_pdfUa); }

    // The parsed options, for the parts of the program that act on the ones they declared.
    const QCommandLineParser& options() const { return m_parser; }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_exportPlan;
    QCommandLineOption m_importPlan;
    QCommandLineOption m_export;
    QCommandLineOption m_plan;
    QCommandLineOption m_template;
    QCommandLineOption m_checkTemplate;
    QCommandLineOption m_useTemplate;
    QCommandLineOption m_office;
    QCommandLineOption m_checkSpelling;
    QCommandLineOption m_check;
    QCommandLineOption m_audience;
    QCommandLineOption m_notesPages;
    QCommandLineOption m_pdfUa;
    QString m_file;
    Request m_request = Request::OpenWindow;
    QString m_mistake;
};

} // namespace deckwright
