#include "commandline/UseTemplateCommand.h"

#include "commandline/CheckTemplateCommand.h"
#include "commandline/Commands.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PackageBudget.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <sys/stat.h>

namespace deckwright::UseTemplateCommand {

int run(const QString& fileOrName, const QString& programFolder, const QProcessEnvironment& environment,
        const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err)
{
    try {
        if (TemplateChoice::shippedNames().contains(fileOrName)) {
            const QString shipped = TemplateChoice::shippedPath(programFolder, fileOrName);
            if (!QFileInfo(shipped).isFile()) {
                return Commands::fail(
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
        // The check runs on the private copy itself, once links outside it are left out, so
        // what was checked is what is kept, whatever happens to the user's file meanwhile.
        int fits = CheckTemplateCommand::kExitFits;
        const QString copy = TemplateChoice::useCopyOf(fileOrName, environment, [&](const QString& part) {
            const QString suffix = QFileInfo(part).suffix();
            if (suffix.compare(QLatin1String("pptx"), Qt::CaseInsensitive) == 0 ||
                suffix.compare(QLatin1String("potx"), Qt::CaseInsensitive) == 0) {
                const QString clean = QFileInfo(part).path() + QStringLiteral("/.template.clean.") +
                                      QFileInfo(part).fileName().mid(1);
                try {
                    const QStringList dropped = pptx::copyWithoutExternalLinks(part, clean);
                    // The copy is the user's alone, as the part it replaces was made.
                    if (!dropped.isEmpty() && ::chmod(QFile::encodeName(clean).constData(), 0600) == 0 &&
                        ::rename(QFile::encodeName(clean).constData(), QFile::encodeName(part).constData()) ==
                            0) {
                        err << "deckwright: your copy leaves out the links outside " << fileOrName << ": "
                            << dropped.join(QStringLiteral("; ")) << '\n';
                        err.flush();
                    }
                } catch (const om::AutomationError&) {
                    // Refused by the check below, in its words.
                }
                QFile::remove(clean);
            }
            fits = CheckTemplateCommand::run(part, office, out, err, fileOrName);
            return fits == CheckTemplateCommand::kExitFits;
        });
        if (copy.isEmpty()) {
            err << "deckwright: " << fileOrName << " was not made your template; nothing changed\n";
            err.flush();
            return fits;
        }
        out << "Decks are now made from your template " << QFileInfo(fileOrName).absoluteFilePath()
            << ", kept as the private copy " << copy
            << ". Changes to the file need --use-template again; --use-template default goes back to "
               "Deckwright's own.\n";
        out.flush();
        return 0;
    } catch (const TemplateChoice::TemplateChoiceError& error) {
        return Commands::fail(err, QString::fromUtf8(error.what()));
    }
}

} // namespace deckwright::UseTemplateCommand
