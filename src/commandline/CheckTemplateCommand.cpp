#include "commandline/CheckTemplateCommand.h"

#include "commandline/Commands.h"
#include "generator/TemplateCheck.h"
#include "generator/TemplateChoice.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace deckwright::CheckTemplateCommand {
namespace {

int unreadable(QTextStream& err, const QString& message)
{
    Commands::fail(err, message);
    return kExitUnreadable;
}

} // namespace

int run(const QString& file, const HeadlessOffice::Options& options, QTextStream& out, QTextStream& err)
{
    if (!TemplateChoice::isTemplateFileName(file)) {
        return unreadable(err,
                          QStringLiteral("%1: a template must end in .pptx, .potx, .odp or .otp").arg(file));
    }
    // Found before the office starts, and said in our words rather than the office's.
    QFile readable(file);
    if (QFileInfo(file).isDir() || !readable.open(QIODevice::ReadOnly)) {
        return unreadable(err, QStringLiteral("%1 cannot be read: %2")
                                   .arg(file, QFileInfo(file).isDir() ? QStringLiteral("it is a folder")
                                                                      : readable.errorString()));
    }
    readable.close();

    HeadlessOffice office(options);
    QStringList gaps;
    try {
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

} // namespace deckwright::CheckTemplateCommand
