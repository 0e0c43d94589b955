#include "commandline/CheckTemplateCommand.h"

#include "commandline/Commands.h"
#include "generator/TemplateCheck.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PackageBudget.h"
#include "shell/FileDescriptor.h"
#include "shell/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <fcntl.h>

namespace deckwright::CheckTemplateCommand {
namespace {

int unreadable(QTextStream& err, const QString& message)
{
    Commands::fail(err, message);
    return kExitUnreadable;
}

} // namespace

int run(const QString& file, const HeadlessOffice::Options& options, QTextStream& out, QTextStream& err,
        const QString& shownAs)
{
    const QString shown = shownAs.isEmpty() ? file : shownAs;
    if (!TemplateChoice::isTemplateFileName(shown)) {
        return unreadable(err,
                          QStringLiteral("%1: a template must end in .pptx, .potx, .odp or .otp").arg(shown));
    }
    // Found before the office starts, and said in our words rather than the office's; opened
    // without waiting, so a pipe is refused at once.
    const FileDescriptor readable(
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (QFileInfo(file).isDir() || readable.get() < 0) {
        return unreadable(err, QStringLiteral("%1 cannot be read: %2")
                                   .arg(shown, QFileInfo(file).isDir() ? QStringLiteral("it is a folder")
                                                                       : systemError(errno)));
    }
    // What could hurt a reader is refused here, and no office is given it.
    QStringList links;
    if (const QString why = pptx::templateRefusal(file, false, &links); !why.isEmpty()) {
        return unreadable(err, QStringLiteral("%1 is refused: %2").arg(shown, why));
    }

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
                                   .arg(shown, QString::fromUtf8(error.what())));
    }
    office.stop();
    // The findings and their summary go together, so that `--check-template x | less` shows both;
    // only a check that could not be made goes to standard error.
    for (const QString& gap : gaps) {
        out << gap << '\n';
    }
    for (const QString& link : links) {
        out << "link outside the template: " << link << '\n';
    }
    if (!links.isEmpty()) {
        out << "deckwright: " << shown << " links to files or addresses outside itself, which a deck would "
            << "fetch when opened; --use-template keeps a copy without them\n";
    }
    out.flush();
    if (!gaps.isEmpty()) {
        out << "deckwright: " << shown << " does not fit: Deckwright fills slide 1 by the position of its "
            << "shapes and slides 2 to 17 by the names of their shapes (see "
            << "/usr/share/doc/deckwright/own-template.md)\n";
        out.flush();
        return kExitDoesNotFit;
    }
    if (!links.isEmpty()) {
        return kExitDoesNotFit;
    }
    out << "deckwright: " << shown << " fits\n";
    out.flush();
    return kExitFits;
}

} // namespace deckwright::CheckTemplateCommand
