#include "commandline/CheckTemplateCommand.h"

#include "commandline/Commands.h"
#include "commandline/OfficeOnDemand.h"
#include "commandline/StopOnSignals.h"
#include "generator/TemplateCheck.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PackageBudget.h"
#include "shell/FileDescriptor.h"
#include "shell/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace deckwright::CheckTemplateCommand {
namespace {

int unreadable(QTextStream& err, const QString& message)
{
    Commands::fail(err, message);
    return kExitUnreadable;
}

// Why the file is turned away before any office sees it, as an exit status; *links receives the
// links outside the template that a reader would fetch.
std::optional<int> refusedBeforeOffice(const QString& file, const QString& shown, QStringList* links,
                                       QTextStream& err)
{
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
    if (const QString why = pptx::templateRefusal(file, false, links); !why.isEmpty()) {
        return unreadable(err, QStringLiteral("%1 is refused: %2").arg(shown, why));
    }
    return std::nullopt;
}

// Opens the file in an office of the check's own and lists its gaps into *gaps. Ctrl+C or a
// polite kill ends the office properly, with its temporary files in a folder of the check's
// own that goes with it, so an interrupted check leaves nothing behind; a stop returns the
// status of a program ended by that signal.
std::optional<int> gapsInOffice(const QString& file, const QString& shown, HeadlessOffice::Options options,
                                QStringList* gaps, QTextStream& err)
{
    const StopOnSignals stopOnSignals;
    const QTemporaryDir officeFiles;
    if (!officeFiles.isValid()) {
        return unreadable(
            err, QStringLiteral("no temporary folder could be made: %1").arg(officeFiles.errorString()));
    }
    if (options.temporaryFolder.isEmpty()) {
        options.temporaryFolder = officeFiles.path();
    }
    options.stopRequested = &StopOnSignals::stopped;
    const std::unique_ptr<OfficeRun> office = headlessOffice(options);
    std::optional<int> failed;
    try {
        office->start();
        const EndOfficeWhenStopped endWhenStopped(office->processId());
        try {
            // Opened as a run opens it, so the check sees what the generator will see.
            const std::shared_ptr<om::Presentation> presentation = office->automation().attach()->open(file);
            *gaps = TemplateCheck::gaps(*presentation);
        } catch (const om::AutomationError& error) {
            failed = StopOnSignals::stopped()
                         ? StopOnSignals::report(err)
                         : unreadable(err, QStringLiteral("%1 cannot be read as a "
                                                          "presentation: %2")
                                               .arg(shown, QString::fromUtf8(error.what())));
        }
    } catch (const om::AutomationError& error) {
        failed = StopOnSignals::stopped() ? StopOnSignals::report(err)
                                          : unreadable(err, QString::fromUtf8(error.what()));
    }
    office->stop();
    if (!failed && StopOnSignals::stopped()) {
        failed = StopOnSignals::report(err);
    }
    return failed;
}

// The findings and their summary go together, so that `--check-template x | less` shows both;
// only a check that could not be made goes to standard error.
int report(const QString& shown, const QStringList& gaps, const QStringList& links, QTextStream& out)
{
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
    if (!gaps.isEmpty()) {
        out << "deckwright: " << shown << " does not fit: Deckwright fills slide 1 by the position of its "
            << "shapes and slides 2 to 17 by the names of their shapes (see "
            << "/usr/share/doc/deckwright/own-template.md)\n";
    } else if (links.isEmpty()) {
        out << "deckwright: " << shown << " fits\n";
    }
    out.flush();
    return gaps.isEmpty() && links.isEmpty() ? kExitFits : kExitDoesNotFit;
}

} // namespace

int run(const QString& file, const HeadlessOffice::Options& options, QTextStream& out, QTextStream& err,
        const QString& shownAs)
{
    const QString shown = shownAs.isEmpty() ? file : shownAs;
    QStringList links;
    if (const std::optional<int> refused = refusedBeforeOffice(file, shown, &links, err)) {
        return *refused;
    }
    QStringList gaps;
    if (const std::optional<int> failed = gapsInOffice(file, shown, options, &gaps, err)) {
        return *failed;
    }
    return report(shown, gaps, links, out);
}

} // namespace deckwright::CheckTemplateCommand
