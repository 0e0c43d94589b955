#include "commandline/DeckCommand.h"

#include "commandline/PlanCommands.h"
#include "commandline/StoredPlan.h"
#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/TemplateChoice.h"
#include "plan/PlanFile.h"
#include "plan/PlanSections.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright::DeckCommand {
namespace {

using PlanCommands::fail;

constexpr int kSlides = PlanSections::kFirstSectionSlide + PlanSections::kSectionCount - 1;

// Without a window, every message the run would show in a box goes to standard error, and a
// report of a failed step is remembered so that no deck is written from a run that failed.
class StandardErrorMessages : public MessageSeam
{
public:
    explicit StandardErrorMessages(QTextStream& err) : m_err(err), m_previous(&messageSeam())
    {
        setMessageSeam(this);
    }
    ~StandardErrorMessages() override { setMessageSeam(m_previous); }
    StandardErrorMessages(const StandardErrorMessages&) = delete;
    StandardErrorMessages& operator=(const StandardErrorMessages&) = delete;

    MessageAnswer show(const Message& message) override
    {
        QString text = message.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_err << message.title << ": " << text << '\n';
        m_err.flush();
        ++m_shown;
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    int shown() const { return m_shown; }

private:
    QTextStream& m_err;
    MessageSeam* m_previous;
    int m_shown = 0;
};

// A deck interrupted by Ctrl+C or a polite kill leaves no half-written file beside the
// destination. The path is copied into a fixed buffer beforehand, since a signal handler may
// not allocate.
char interruptedFile[4096];

void removeInterruptedFile(int signalNumber)
{
    ::unlink(interruptedFile);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

class RemovedWhenInterrupted
{
public:
    explicit RemovedWhenInterrupted(const QString& path)
    {
        const QByteArray encoded = QFile::encodeName(path);
        if (encoded.size() < qsizetype(sizeof(interruptedFile))) {
            std::memcpy(interruptedFile, encoded.constData(), size_t(encoded.size()) + 1);
            for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
                ::signal(signalNumber, removeInterruptedFile);
            }
        }
    }
    ~RemovedWhenInterrupted()
    {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            ::signal(signalNumber, SIG_DFL);
        }
    }
    RemovedWhenInterrupted(const RemovedWhenInterrupted&) = delete;
    RemovedWhenInterrupted& operator=(const RemovedWhenInterrupted&) = delete;
};

// A run without a window has nobody to watch the slides fill, so it does not pause.
class NoPauses
{
public:
    NoPauses()
    {
        LessonPlan::setPauseHook([](float) {});
    }
    ~NoPauses() { LessonPlan::setPauseHook(nullptr); }
};

// The permissions a file made by any ordinary program gets, rather than the temporary file's
// private ones: the deck is meant to be shared.
void giveUsualPermissions(const QString& path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

} // namespace

int exportDeck(const SettingsStore& store, const Request& request, QTextStream& err)
{
    const std::optional<DeckFormat> format = HeadlessOffice::formatOf(request.deck);
    if (!format) {
        return fail(err, QStringLiteral("%1: a deck must end in .pptx, .odp or .pdf").arg(request.deck));
    }
    if (!request.templateFile.isEmpty() && !TemplateChoice::isTemplateFileName(request.templateFile)) {
        return fail(err, QStringLiteral("%1: a template must end in .pptx, .potx, .odp or .otp")
                             .arg(request.templateFile));
    }
    Plan plan;
    if (request.planFile.isEmpty()) {
        try {
            plan = StoredPlan::read(store);
        } catch (const StoreError& error) {
            return fail(err, QStringLiteral("the plan could not be read from %1: %2")
                                 .arg(store.filePath(), QString::fromUtf8(error.what())));
        }
    } else {
        QFile file(request.planFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(err,
                        QStringLiteral("%1 could not be read: %2").arg(request.planFile, file.errorString()));
        }
        try {
            plan = PlanFile::read(file);
        } catch (const PlanFileError& error) {
            return fail(err, error.message(request.planFile));
        }
    }

    // The deck is written beside its destination under a name of its own and renamed at the end,
    // so the destination holds a whole deck or stays as it was. Making that file first also
    // finds an unwritable destination before the office is started.
    const QFileInfo destination(request.deck);
    if (destination.isDir()) {
        return fail(err, QStringLiteral("%1 is a folder").arg(request.deck));
    }
    QTemporaryFile partial(destination.absoluteDir().filePath(
        QStringLiteral(".%1.XXXXXX.%2").arg(destination.completeBaseName(), destination.suffix())));
    if (!partial.open()) {
        return fail(err, QStringLiteral("%1 cannot be written: %2").arg(request.deck, partial.errorString()));
    }
    partial.close();
    const RemovedWhenInterrupted cleanUp(partial.fileName());
    // The run's working copy goes to a folder of its own, so a run in the window at the same
    // time keeps its own.
    QTemporaryDir workFolder;
    if (!workFolder.isValid()) {
        return fail(err,
                    QStringLiteral("no temporary folder could be made: %1").arg(workFolder.errorString()));
    }

    err << "Starting LibreOffice without a window...\n";
    err.flush();
    HeadlessOffice office(request.office);
    try {
        office.start();
    } catch (const om::AutomationError& error) {
        return fail(err, QString::fromUtf8(error.what()));
    }

    StandardErrorMessages messages(err);
    NoPauses noPauses;
    const auto& sections = PlanSections::all();
    std::set<QString> announced;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), workFolder.path());
    LessonPlan::GenerationSources sources{
        .automation = office.automation(),
        .statement =
            [&](const QString& key) {
                const auto statement = plan.statements.find(key);
                const QString text = statement == plan.statements.end() ? QString() : statement->second;
                // Asked once or twice per section, always first when its turn comes.
                if (announced.insert(key).second) {
                    for (const PlanSection& section : sections) {
                        if (section.key != key) {
                            continue;
                        }
                        err << "Slide " << section.slide << " of " << kSlides << ": " << section.caption;
                        if (text.isEmpty()) {
                            err << " (no statement; the template's text stays)";
                        } else if (text == section.guidanceText) {
                            // Never written over: the slide shows the outline meant to guide the
                            // writing, which a user should see before presenting.
                            err << " (still the guidance text)";
                        }
                        err << '\n';
                    }
                    err.flush();
                }
                return text;
            },
        .productName =
            [&] {
                err << "Slide 1 of " << kSlides << ": product line and plan title\n";
                err.flush();
                return plan.productName.value_or(QString());
            },
        .planTitle = [&] { return plan.planTitle.value_or(QString()); },
        .programFolder = request.programFolder,
        .environment = environment,
        .templateFile = request.templateFile,
    };
    LessonPlan::GenerateMarketPlan(sources);
    if (messages.shown() > 0) {
        return fail(err, QStringLiteral("%1 was not written because a step failed.").arg(request.deck));
    }
    try {
        office.savePresentation(partial.fileName(), *format);
    } catch (const om::AutomationError& error) {
        return fail(
            err,
            QStringLiteral("%1 could not be saved: %2").arg(request.deck, QString::fromUtf8(error.what())));
    }
    office.stop();
    giveUsualPermissions(partial.fileName());
    if (::rename(QFile::encodeName(partial.fileName()).constData(),
                 QFile::encodeName(destination.absoluteFilePath()).constData()) != 0) {
        return fail(err, QStringLiteral("%1 could not be written: %2").arg(request.deck, systemError(errno)));
    }
    partial.setAutoRemove(false);
    err << "Wrote " << request.deck << '\n';
    err.flush();
    return 0;
}

} // namespace deckwright::DeckCommand
