#include "commandline/UseTemplateCommand.h"

#include "commandline/CheckTemplateCommand.h"
#include "commandline/Commands.h"
#include "generator/TemplateChoice.h"

#include <QFileInfo>
#include <QTextStream>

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
        const int fits = CheckTemplateCommand::run(fileOrName, office, out, err);
        if (fits != CheckTemplateCommand::kExitFits) {
            err << "deckwright: " << fileOrName << " was not made your template; nothing changed\n";
            err.flush();
            return fits;
        }
        const QString copy = TemplateChoice::useCopyOf(fileOrName, environment);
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
