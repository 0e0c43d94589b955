#include "commandline/DeckCommand.h"

#include "commandline/PlanCommands.h"
#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/TablePlacement.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PptxAutomation.h"
#include "plan/PlanSections.h"
#include "shell/FileReplacement.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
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

// Ctrl+C, a polite kill or a closed terminal stops the run between two steps: the handler only
// notes the signal, and the run then ends its office properly (so that the office removes its
// own sockets and temporary files) and removes everything of its own. A second signal ends the
// program at once.
volatile std::sig_atomic_t stoppedBy = 0;

void noteStop(int signalNumber)
{
    stoppedBy = signalNumber;
    static const char note[] = "Stopping...\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
}

class StopOnSignals
{
public:
    StopOnSignals()
    {
        stoppedBy = 0;
        struct sigaction action = {};
        action.sa_handler = noteStop;
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : kSignals) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
    ~StopOnSignals()
    {
        for (const int signalNumber : kSignals) {
            ::signal(signalNumber, SIG_DFL);
        }
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    static bool stopped() { return stoppedBy != 0; }
    // What a shell expects of a program ended by a signal: 128 and the signal's number.
    static int report(QTextStream& err)
    {
        err << "Interrupted: nothing was written.\n";
        err.flush();
        return 128 + int(stoppedBy);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
};

// A stop that comes while the office is inside one long call (saving thousands of paragraphs
// takes it many minutes) would wait for that call to end. After a grace period the office, our
// own child, is ended by its process id: the call then fails, and the run cleans up as usual,
// removing what the office could not.
class EndOfficeWhenStopped
{
public:
    explicit EndOfficeWhenStopped(qint64 officeId)
        : m_thread([this, officeId] {
              auto since = std::chrono::steady_clock::time_point::max();
              while (!m_done) {
                  if (StopOnSignals::stopped() && since == std::chrono::steady_clock::time_point::max()) {
                      since = std::chrono::steady_clock::now();
                  }
                  if (std::chrono::steady_clock::now() - since > kGrace) {
                      ::kill(pid_t(officeId), SIGKILL);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    // Ended before the office is waited for, so that its process id is never used once reaped.
    ~EndOfficeWhenStopped()
    {
        m_done = true;
        m_thread.join();
    }
    EndOfficeWhenStopped(const EndOfficeWhenStopped&) = delete;
    EndOfficeWhenStopped& operator=(const EndOfficeWhenStopped&) = delete;

private:
    static constexpr auto kGrace = std::chrono::seconds(10);
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Copies the saved deck into the file beside the destination and renames it over the
// destination. Returns an error message, or empty on success.
QString commit(FileReplacement& partial, const QString& saved)
{
    QFile source(saved);
    if (!source.open(QIODevice::ReadOnly)) {
        return source.errorString();
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            return source.errorString();
        }
        if (!partial.write(chunk)) {
            return partial.error();
        }
    }
    return partial.commit() ? QString() : partial.error();
}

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
    const std::optional<Plan> read = PlanCommands::readPlan(store, request.planFile, err);
    if (!read) {
        return PlanCommands::kExitFailure;
    }
    const Plan& plan = *read;

    // The deck is saved into a private folder of the run's own, and the bytes are then
    // copied into a file of ours beside the destination and renamed over it, so the destination
    // holds a whole deck or stays as it was. Making that file first also finds an unwritable
    // destination before the office is started.
    const QFileInfo destination(request.deck);
    if (destination.isDir()) {
        return fail(err, QStringLiteral("%1 is a folder").arg(request.deck));
    }
    // Whatever stands under the deck's name, a link included, is replaced as a name; a deck
    // replaced keeps the mode its owner gave it, and a new one is meant to be shared.
    FileReplacement partial(request.deck,
                            {FileReplacement::AtLink::ReplaceName, FileReplacement::Mode::KeepOld});
    if (partial.failed()) {
        return fail(err, QStringLiteral("%1 cannot be written: %2").arg(request.deck, partial.error()));
    }
    const StopOnSignals stopOnSignals;
    // The run's working copy, the saved deck and the office's temporary files all go to a folder
    // of the run's own, removed with everything in it when the run ends, however it ends.
    QTemporaryDir workFolder;
    if (!workFolder.isValid()) {
        return fail(err,
                    QStringLiteral("no temporary folder could be made: %1").arg(workFolder.errorString()));
    }
    const QString saved = workFolder.filePath(QStringLiteral("deck.") + destination.suffix());

    // A .pptx is written directly from the template, in a fraction of the time an office takes
    // to start; what only an office can make, or read, goes to one.
    PptxAutomation directly;
    std::optional<HeadlessOffice> office;
    std::optional<EndOfficeWhenStopped> endWhenStopped;
    bool useOffice = request.forceOffice || *format != DeckFormat::Pptx;
    const TemplateChoice::Template chosen =
        request.templateFile.isEmpty()
            ? TemplateChoice::current(request.programFolder, QProcessEnvironment::systemEnvironment())
            : TemplateChoice::forThisRunOnly(request.templateFile);
    if (!chosen.ignoredChoice.isEmpty()) {
        err << "deckwright: " << chosen.ignoredChoice << '\n';
        err.flush();
    }
    if (!useOffice) {
        QString why;
        // A chosen template that has gone missing is reported by the run's own step 104.
        if (QFileInfo::exists(chosen.path) && !PptxAutomation::canFill(chosen.path, &why)) {
            err << "deckwright: " << why << "; the deck is made by LibreOffice instead\n";
            useOffice = true;
        }
    }
    if (useOffice) {
        err << "Starting LibreOffice without a window...\n";
        err.flush();
        HeadlessOffice::Options officeOptions = request.office;
        officeOptions.temporaryFolder = workFolder.path();
        officeOptions.stopRequested = &StopOnSignals::stopped;
        officeOptions.waiting = [&err] {
            err << "Waiting for another export to end its LibreOffice...\n";
            err.flush();
        };
        office.emplace(officeOptions);
        try {
            office->start();
            endWhenStopped.emplace(office->processId());
        } catch (const om::AutomationError& error) {
            return StopOnSignals::stopped() ? StopOnSignals::report(err)
                                            : fail(err, QString::fromUtf8(error.what()));
        }
    }

    StandardErrorMessages messages(err);
    NoPauses noPauses;
    const auto& sections = PlanSections::all();
    std::set<QString> announced;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), workFolder.path());
    LessonPlan::GenerationSources sources{
        .automation = office ? office->automation() : static_cast<om::Automation&>(directly),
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
        .stopRequested = &StopOnSignals::stopped,
        .templateFile = request.templateFile,
        .sectionOverflows =
            [&](const PlanSection& section) {
                err << "deckwright: slide " << section.slide << " (" << section.caption
                    << ") overflows: its points and tables do not fit even with "
                    << int(LessonPlan::kSmallestFontSize) << " pt text; everything is written\n";
                err.flush();
            },
    };
    LessonPlan::GenerateMarketPlan(sources);
    const auto stopOffice = [&] {
        endWhenStopped.reset();
        if (office) {
            office->stop();
        }
    };
    if (StopOnSignals::stopped()) {
        stopOffice();
        return StopOnSignals::report(err);
    }
    if (messages.shown() > 0) {
        stopOffice();
        return fail(
            err,
            QStringLiteral("%1 was not written because a step failed.%2")
                .arg(request.deck,
                     office ? QStringLiteral(" LibreOffice's own messages are in %1.").arg(office->logFile())
                            : QString()));
    }
    try {
        if (office) {
            office->savePresentation(saved, *format);
        } else {
            directly.savePresentation(saved);
        }
    } catch (const om::AutomationError& error) {
        stopOffice();
        const QString why = QString::fromUtf8(error.what());
        return StopOnSignals::stopped() ? StopOnSignals::report(err)
               : office
                   ? fail(err,
                          QStringLiteral("%1 could not be saved: %2 LibreOffice's own messages are in %3.")
                              .arg(request.deck, why, office->logFile()))
                   : fail(err, QStringLiteral("%1 could not be saved: %2").arg(request.deck, why));
    }
    stopOffice();
    if (StopOnSignals::stopped()) {
        return StopOnSignals::report(err);
    }
    if (const QString problem = commit(partial, saved); !problem.isEmpty()) {
        return fail(err, QStringLiteral("%1 could not be written: %2").arg(request.deck, problem));
    }
    err << "Wrote " << request.deck << '\n';
    err.flush();
    return 0;
}

} // namespace deckwright::DeckCommand
