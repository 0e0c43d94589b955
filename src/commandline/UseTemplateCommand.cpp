#include "commandline/UseTemplateCommand.h"

#include "commandline/CheckTemplateCommand.h"
#include "commandline/Commands.h"
#include "commandline/StopOnSignals.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PackageBudget.h"
#include "shell/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace deckwright::UseTemplateCommand {
namespace {

int useShipped(const QString& name, const QString& programFolder, const QProcessEnvironment& environment,
               QTextStream& out, QTextStream& err)
{
    const QString shipped = TemplateChoice::shippedPath(programFolder, name);
    if (!QFileInfo(shipped).isFile()) {
        return Commands::fail(err, QStringLiteral("the template \"%1\" is not installed: %2 is missing; "
                                                  "nothing changed")
                                       .arg(name, shipped));
    }
    TemplateChoice::useShipped(name, environment);
    const QString which = name == QStringLiteral("default")
                              ? QStringLiteral("Deckwright's own template")
                              : QStringLiteral("the template \"%1\" that comes with Deckwright").arg(name);
    out << "Decks are now made from " << which << ", " << shipped << '\n';
    out.flush();
    return 0;
}

// Rewrites the staged copy at `part` without the links a reader would fetch from outside it; the
// copy stays the user's alone, as it was made.
void dropOutsideLinks(const QString& part, const QString& shownAs, QTextStream& err)
{
    const QString suffix = QFileInfo(part).suffix();
    if (suffix.compare(QLatin1String("pptx"), Qt::CaseInsensitive) != 0 &&
        suffix.compare(QLatin1String("potx"), Qt::CaseInsensitive) != 0) {
        return;
    }
    const QString clean =
        QFileInfo(part).path() + QStringLiteral("/.template.clean.") + QFileInfo(part).fileName().mid(1);
    try {
        const QStringList dropped = pptx::copyWithoutExternalLinks(part, clean);
        QFile cleaned(clean);
        if (!dropped.isEmpty() && cleaned.open(QIODevice::ReadOnly) &&
            FileReplacement::replace(part, cleaned.readAll(),
                                     {FileReplacement::AtLink::Refuse, FileReplacement::Mode::Private})
                .isEmpty()) {
            err << "deckwright: your copy leaves out the links outside " << shownAs << ": "
                << dropped.join(QStringLiteral("; ")) << '\n';
            err.flush();
        }
    } catch (const om::AutomationError&) {
        // Refused by the check that follows, in its words.
    }
    QFile::remove(clean);
}

// Copies the user's file, checks the private copy and installs it; returns the exit status.
int useCopyOf(const QString& file, const QProcessEnvironment& environment,
              const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err)
{
    // The check runs on the private copy itself, once links outside it are left out, so
    // what was checked is what is kept, whatever happens to the user's file meanwhile. A stop
    // that comes before the copy is installed installs nothing.
    int fits = CheckTemplateCommand::kExitFits;
    const QString copy = TemplateChoice::useCopyOf(file, environment, [&](const QString& part) {
        dropOutsideLinks(part, file, err);
        fits = StopOnSignals::stopped() ? StopOnSignals::report(err)
                                        : CheckTemplateCommand::run(part, office, out, err, file);
        return fits == CheckTemplateCommand::kExitFits && !StopOnSignals::stopped();
    });
    if (copy.isEmpty()) {
        if (StopOnSignals::stopped() && fits == CheckTemplateCommand::kExitFits) {
            fits = StopOnSignals::report(err);
        }
        err << "deckwright: " << file << " was not made your template; nothing changed\n";
        err.flush();
        return fits;
    }
    out << "Decks are now made from your template " << QFileInfo(file).absoluteFilePath()
        << ", kept as the private copy " << copy
        << ". Changes to the file need --use-template again; --use-template default goes back to "
           "Deckwright's own.\n";
    out.flush();
    return 0;
}

} // namespace

int run(const QString& fileOrName, const QString& programFolder, const QProcessEnvironment& environment,
        const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err)
{
    // Ctrl+C, a polite kill or a closed terminal ends the command between its steps: the
    // office and the staged copy are removed, and the earlier choice stays as it was.
    const StopOnSignals stopOnSignals;
    try {
        if (TemplateChoice::shippedNames().contains(fileOrName)) {
            return useShipped(fileOrName, programFolder, environment, out, err);
        }
        return useCopyOf(fileOrName, environment, office, out, err);
    } catch (const TemplateChoice::TemplateChoiceError& error) {
        return Commands::fail(err, QString::fromUtf8(error.what()));
    }
}

} // namespace deckwright::UseTemplateCommand
