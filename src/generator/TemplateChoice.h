#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// Which presentation template a run fills. Every way of making a deck (the window's button,
// `--export`, and any other writer) asks `TemplateChoice::current` for it, so a user's choice made
// with `--use-template` holds for all of them alike.
//
// The choice lives in the user's data folder, `$XDG_DATA_HOME/deckwright/` (0700): the file
// `chosen-template` (0600) names either a template that ships with the program ("light") or the
// private copy `template.<extension>` (0600) that `--use-template FILE` made of the user's file.
// With no choice recorded, the program's own template beside the program is used, as always.
namespace deckwright::TemplateChoice {

// A choice that could not be recorded, or a chosen template that cannot be used; what() says
// why in words a user can act on (UTF-8).
class TemplateChoiceError : public std::runtime_error
{
public:
    explicit TemplateChoiceError(const QString& description) : std::runtime_error(description.toStdString())
    {
    }
};

// The names `--use-template` takes for the templates beside the program: "default" (the
// program's own) and "light".
QStringList shippedNames();
// The file of a shipped template in programFolder; empty for a name that is not shipped.
QString shippedPath(const QString& programFolder, const QString& name);

// The extensions a template may have: the presentation and template formats of both office
// file families (pptx, potx, odp, otp).
bool isTemplateFileName(const QString& fileName);

// $XDG_DATA_HOME/deckwright, or ~/.local/share/deckwright when that is unset or not absolute.
QString userFolder(const QProcessEnvironment& environment);

struct Template
{
    enum class Source { Program, Shipped, UsersCopy, ThisRunOnly };

    // The file to copy and fill. A user's copy may have gone missing since it was chosen.
    QString path;
    Source source = Source::Program;
    // How messages name the template: "light", or the file the user's copy was made from.
    QString name;
    // When a recorded choice was passed over for the program's own template: why, in words
    // a user can act on, for the caller to say. Empty otherwise.
    QString ignoredChoice;

    // The path, after making sure a user's copy is still there and still theirs alone. Throws
    // TemplateChoiceError naming the user's template, and how to choose again, when it is not.
    QString fileToCopy() const;
};

// The template every run fills: the one chosen with `--use-template`, or the program's own.
// A choice file that is not the user's own private file, or a data folder that is not, is
// ignored, and ignoredChoice says so.
Template current(const QString& programFolder, const QProcessEnvironment& environment);

// `--template FILE`: the given file, for one run, whatever was chosen.
Template forThisRunOnly(const QString& file);

// Makes a private copy of file the template of every later run. The copy is made first, beside
// the earlier one, and accept (when given) checks it, and may rewrite it, by its path there:
// what is checked is what is installed, whatever happens to the file meanwhile. A copy made
// earlier is replaced only once the new one is complete and accepted. Throws
// TemplateChoiceError. Returns the copy's path; empty when accept refused it (nothing changed).
QString useCopyOf(const QString& file, const QProcessEnvironment& environment,
                  const std::function<bool(const QString& copy)>& accept = {});

// Makes a shipped template the one of every later run; "default" removes the choice and the
// user's copy, so runs are again as if nothing had been chosen. Throws TemplateChoiceError.
void useShipped(const QString& name, const QProcessEnvironment& environment);

} // namespace deckwright::TemplateChoice
