/*
 * Backs the template commands. checkTemplate vets a file in steps of growing cost: first its name,
 * then whether it can be read, then opening it in a headless office and listing what the generator
 * would miss. It maps the outcome to its own exit codes. useTemplate picks a shipped template by
 * name, or for any other argument runs checkTemplate and makes a private copy the template only
 * when the file fits. A TemplateChoiceError becomes an ordinary failure.
 */
#include "commandline/TemplateCommands.h"

#include "commandline/PlanCommands.h"
#include "generator/TemplateCheck.h"
#include "generator/TemplateChoice.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace deckwright::TemplateCommands {
namespace {

// Prints as PlanCommands::fail does but returns kExitUnreadable, so a caller can tell an
// unreadable template from one that does not fit.
int unreadable(QTextStream& err, const QString& message)
{
    PlanCommands::fail(err, message);
    return kExitUnreadable;
}

} // namespace

int checkTemplate(const QString& file, const HeadlessOffice::Options& options, QTextStream& out,
                  QTextStream& err)
{
    if (!TemplateChoice::isTemplateFileName(file)) {
        return unreadable(err,
                          QStringLiteral("%1: a template must end in .pptx, .potx, .odp or .otp").arg(file));
    }
    // Found before the office starts, and said in our words rather than the office's.
    QFile readable(file);
    // A folder is tested apart, so the message calls it a folder rather than giving an open error.
    if (QFileInfo(file).isDir() || !readable.open(QIODevice::ReadOnly)) {
        return unreadable(err, QStringLiteral("%1 cannot be read: %2")
                                   .arg(file, QFileInfo(file).isDir() ? QStringLiteral("it is a folder")
                                                                      : readable.errorString()));
    }
    // Closed at once: this open only tests that the file can be read.
    readable.close();

    HeadlessOffice office(options);
    QStringList gaps;
    try {
        // A start failure is reported with the office's own message as an unreadable result.
        office.start();
    } catch (const om::AutomationError& error) {
        return unreadable(err, QString::fromUtf8(error.what()));
    }
    try {
        // Opened as a run opens it, so the check sees what the generator will see.
        const std::shared_ptr<om::Presentation> presentation = office.automation().attach()->open(file);
        gaps = TemplateCheck::gaps(*presentation);
    } catch (const om::AutomationError& error) {
        return unreadable(err, QStringLiteral("%1 cannot be read as a presentation: %2")
                                   .arg(file, QString::fromUtf8(error.what())));
    }
    office.stop();
    // The gaps go to out, one per line, and the verdict goes to err.
    for (const QString& gap : gaps) {
        out << gap << '\n';
    }
    out.flush();
    if (!gaps.isEmpty()) {
        err << "deckwright: " << file << " does not fit: Deckwright fills slide 1 by the position of its "
            << "shapes and slides 2 to 17 by the names of their shapes (see "
            << "/usr/share/doc/deckwright/own-template.md)\n";
        err.flush();
        return kExitDoesNotFit;
    }
    err << "deckwright: " << file << " fits\n";
    err.flush();
    return kExitFits;
}

int useTemplate(const QString& fileOrName, const QString& programFolder,
                const QProcessEnvironment& environment, const HeadlessOffice::Options& office,
                QTextStream& out, QTextStream& err)
{
    try {
        // A shipped name is matched before any file, so it wins over a file of the same name in
        // the working folder.
        if (TemplateChoice::shippedNames().contains(fileOrName)) {
            const QString shipped = TemplateChoice::shippedPath(programFolder, fileOrName);
            // Checked first, so a missing install changes nothing.
            if (!QFileInfo(shipped).isFile()) {
                return PlanCommands::fail(
                    err,
                    QStringLiteral("the template \"%1\" is not installed: %2 is missing; nothing changed")
                        .arg(fileOrName, shipped));
            }
            TemplateChoice::useShipped(fileOrName, environment);
            const QString which =
                fileOrName == QStringLiteral("default")
                    ? QStringLiteral("Deckwright's own template")
                    : QStringLiteral("the template \"%1\" that comes with Deckwright").arg(fileOrName);
            out << "Decks are now made from " << which << ", " << shipped << '\n';
            out.flush();
            return 0;
        }
        // Any other argument is taken as a file and checked in full, office included, before
        // anything changes.
        const int fits = checkTemplate(fileOrName, office, out, err);
        if (fits != kExitFits) {
            err << "deckwright: " << fileOrName << " was not made your template; nothing changed\n";
            err.flush();
            // checkTemplate's own code is passed on, so an unreadable template and one that does
            // not fit stay apart.
            return fits;
        }
        const QString copy = TemplateChoice::useCopyOf(fileOrName, environment);
        // The private copy is taken now, so later edits of the file need --use-template again.
        out << "Decks are now made from your template " << QFileInfo(fileOrName).absoluteFilePath()
            << ", kept as the private copy " << copy
            << ". Changes to the file need --use-template again; --use-template default goes back to "
               "Deckwright's own.\n";
        out.flush();
        return 0;
    } catch (const TemplateChoice::TemplateChoiceError& error) {
        return PlanCommands::fail(err, QString::fromUtf8(error.what()));
    }
}

} // namespace deckwright::TemplateCommands
