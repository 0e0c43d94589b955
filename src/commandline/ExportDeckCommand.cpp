#include "commandline/ExportDeckCommand.h"

#include "commandline/Commands.h"
#include "commandline/OfficeOnDemand.h"
#include "commandline/StandardErrorMessages.h"
#include "commandline/StopOnSignals.h"
#include "generator/DeckFormat.h"
#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/TablePlacement.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/PackageBudget.h"
#include "generator/pptx/PptxAutomation.h"
#include "plan/Audiences.h"
#include "plan/PlanSections.h"
#include "shell/FileReplacement.h"
#include "shell/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>
#include <set>

namespace deckwright::ExportDeckCommand {
namespace {

using Commands::fail;

constexpr int kSlides = PlanSections::kFirstSectionSlide + PlanSections::kSectionCount - 1;

// A run without a window has nobody to watch the slides fill, so it does not pause.
class NoPauses
{
public:
    NoPauses()
    {
        LessonPlan::setPauseHook([](float) {});
    }
    ~NoPauses() { LessonPlan::setPauseHook(nullptr); }
    NoPauses(const NoPauses&) = delete;
    NoPauses& operator=(const NoPauses&) = delete;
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

// Says on err which slide the run has reached: once per section, when the generator first asks
// for its statement, with a note when the slide keeps the template's text or the guidance.
class SlideProgress
{
public:
    SlideProgress(const Plan& plan, QTextStream& err) : m_plan(plan), m_err(err) {}

    QString statement(const QString& key)
    {
        const auto statement = m_plan.statements.find(key);
        const QString text = statement == m_plan.statements.end() ? QString() : statement->second;
        // Asked once or twice per section, always first when its turn comes.
        if (!m_announced.insert(key).second) {
            return text;
        }
        for (const PlanSection& section : PlanSections::all()) {
            if (section.key != key) {
                continue;
            }
            m_err << "Slide " << section.slide << " of " << kSlides << ": " << section.caption;
            if (text.isEmpty()) {
                m_err << " (no statement; the template's text stays)";
            } else if (text == section.guidanceText) {
                // Never written over: the slide shows the outline meant to guide the writing,
                // which a user should see before presenting.
                m_err << " (still the guidance text)";
            }
            m_err << '\n';
        }
        m_err.flush();
        return text;
    }

    QString productName()
    {
        m_err << "Slide 1 of " << kSlides << ": product line and plan title\n";
        m_err.flush();
        return m_plan.productName.value_or(QString());
    }

private:
    const Plan& m_plan;
    QTextStream& m_err;
    std::set<QString> m_announced;
};

// One export, step by step. A step that ends the run returns the program's exit status.
class DeckRun
{
public:
    DeckRun(const Request& request, QTextStream& err) : m_request(request), m_err(err) {}

    int run(const SettingsStore& store);

private:
    std::optional<int> prepare(const SettingsStore& store);
    std::optional<int> takePlan(const SettingsStore& store);
    std::optional<int> refuseHostileTemplate();
    bool needsOffice();
    std::optional<int> startOffice();
    int generate();
    QString save();
    void endOffice();
    QString officeLog() const;

    const Request& m_request;
    QTextStream& m_err;
    DeckFormat m_format = DeckFormat::Pptx;
    Plan m_plan;
    std::optional<Audience> m_audience;
    std::optional<FileReplacement> m_partial;
    std::optional<StopOnSignals> m_stopOnSignals;
    std::optional<QTemporaryDir> m_workFolder;
    PptxAutomation m_directly;
    std::unique_ptr<OfficeRun> m_office;
    std::optional<EndOfficeWhenStopped> m_endWhenStopped;
    std::optional<StandardErrorMessages> m_messages;
};

int DeckRun::run(const SettingsStore& store)
{
    if (const std::optional<int> refused = prepare(store)) {
        return *refused;
    }
    if (const std::optional<int> failed = startOffice()) {
        return *failed;
    }
    const int reports = generate();
    QString failure;
    if (!StopOnSignals::stopped()) {
        failure = reports > 0 ? QStringLiteral("%1 was not written because a step failed.%2")
                                    .arg(m_request.deck,
                                         officeLog().isEmpty() ? QString() : QLatin1Char(' ') + officeLog())
                              : save();
    }
    endOffice();
    if (StopOnSignals::stopped()) {
        return StopOnSignals::report(m_err);
    }
    if (!failure.isEmpty()) {
        return fail(m_err, failure);
    }
    if (const QString problem = commit(
            *m_partial, m_workFolder->filePath(QStringLiteral("deck.") + QFileInfo(m_request.deck).suffix()));
        !problem.isEmpty()) {
        return fail(m_err, QStringLiteral("%1 could not be written: %2").arg(m_request.deck, problem));
    }
    m_err << "Wrote " << m_request.deck << '\n';
    m_err.flush();
    return 0;
}

// Everything that can be refused before an office is started: the names, the plan, and the
// destination.
std::optional<int> DeckRun::prepare(const SettingsStore& store)
{
    const std::optional<DeckFormat> format = formatOf(m_request.deck);
    if (!format) {
        return fail(m_err, QStringLiteral("%1: a deck must end in .pptx, .odp or .pdf").arg(m_request.deck));
    }
    m_format = *format;
    if (!m_request.templateFile.isEmpty() && !TemplateChoice::isTemplateFileName(m_request.templateFile)) {
        return fail(m_err, QStringLiteral("%1: a template must end in .pptx, .potx, .odp or .otp")
                               .arg(m_request.templateFile));
    }
    if (const std::optional<int> refused = takePlan(store)) {
        return refused;
    }
    // The deck is saved into a private folder of the run's own, and the bytes are then copied
    // into a file of ours beside the destination and renamed over it, so the destination holds a
    // whole deck or stays as it was. Making that file first also finds an unwritable destination
    // before the office is started.
    if (QFileInfo(m_request.deck).isDir()) {
        return fail(m_err, QStringLiteral("%1 is a folder").arg(m_request.deck));
    }
    if (const std::optional<int> refused = refuseHostileTemplate()) {
        return refused;
    }
    // Whatever stands under the deck's name, a link included, is replaced as a name; a deck
    // replaced keeps the mode its owner gave it, and a new one is meant to be shared.
    m_partial.emplace(m_request.deck, FileReplacement::Policy{FileReplacement::AtLink::ReplaceName,
                                                              FileReplacement::Mode::KeepOld});
    if (m_partial->failed()) {
        return fail(m_err,
                    QStringLiteral("%1 cannot be written: %2").arg(m_request.deck, m_partial->error()));
    }
    m_stopOnSignals.emplace();
    // The run's working copy, the saved deck and the office's temporary files all go to a folder
    // of the run's own, removed with everything in it when the run ends, however it ends.
    m_workFolder.emplace();
    if (!m_workFolder->isValid()) {
        return fail(m_err,
                    QStringLiteral("no temporary folder could be made: %1").arg(m_workFolder->errorString()));
    }
    return std::nullopt;
}

// The plan, from its file or the store, and the audience asked for, if any.
std::optional<int> DeckRun::takePlan(const SettingsStore& store)
{
    std::optional<Plan> plan = Commands::readPlan(store, m_request.planFile, m_err);
    if (!plan) {
        return Commands::kExitFailure;
    }
    m_plan = std::move(*plan);
    if (!m_request.audience.isEmpty()) {
        const Audience* audience = Audiences::find(m_plan.audiences, m_request.audience);
        if (!audience) {
            fail(m_err, Audiences::unknown(m_plan.audiences, m_request.audience));
            return kExitUnknownAudience;
        }
        m_audience = *audience;
    }
    return std::nullopt;
}

// A template that could hurt its reader is refused whichever writer would take it: the
// office is never given what the file writer turns away. One that has gone missing is
// reported by the run's own step 104.
std::optional<int> DeckRun::refuseHostileTemplate()
{
    const TemplateChoice::Template chosen =
        m_request.templateFile.isEmpty()
            ? TemplateChoice::current(m_request.programFolder, QProcessEnvironment::systemEnvironment())
            : TemplateChoice::forThisRunOnly(m_request.templateFile);
    if (QFileInfo::exists(chosen.path)) {
        if (const QString why = pptx::templateRefusal(chosen.path, true); !why.isEmpty()) {
            return fail(
                m_err,
                QStringLiteral("the template %1 is refused: %2; nothing was written").arg(chosen.name, why));
        }
    }
    return std::nullopt;
}

// A .pptx is written directly from the template, in a fraction of the time an office takes to
// start; what only an office can make, or read, goes to one.
bool DeckRun::needsOffice()
{
    const TemplateChoice::Template chosen =
        m_request.templateFile.isEmpty()
            ? TemplateChoice::current(m_request.programFolder, QProcessEnvironment::systemEnvironment())
            : TemplateChoice::forThisRunOnly(m_request.templateFile);
    if (!chosen.ignoredChoice.isEmpty()) {
        m_err << "deckwright: " << chosen.ignoredChoice << '\n';
        m_err.flush();
    }
    // Slides are only taken out of a deck by an office.
    if (m_request.forceOffice || m_format != DeckFormat::Pptx || m_audience) {
        return true;
    }
    QString why;
    // A chosen template that has gone missing is reported by the run's own step 104.
    if (QFileInfo::exists(chosen.path) && !PptxAutomation::canFill(chosen.path, &why)) {
        m_err << "deckwright: " << why << "; the deck is made by LibreOffice instead\n";
        return true;
    }
    return false;
}

std::optional<int> DeckRun::startOffice()
{
    if (!needsOffice()) {
        return std::nullopt;
    }
    m_err << "Starting LibreOffice without a window...\n";
    m_err.flush();
    HeadlessOffice::Options options = m_request.office;
    options.temporaryFolder = m_workFolder->path();
    options.language = m_request.language;
    options.stopRequested = &StopOnSignals::stopped;
    options.waiting = [this] {
        m_err << "Waiting for another export to end its LibreOffice...\n";
        m_err.flush();
    };
    m_office = headlessOffice(options);
    try {
        m_office->start();
        m_endWhenStopped.emplace(m_office->processId());
    } catch (const om::AutomationError& error) {
        return StopOnSignals::stopped() ? StopOnSignals::report(m_err)
                                        : fail(m_err, QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

// Runs the same steps as the window; returns how many failed steps were reported.
int DeckRun::generate()
{
    m_messages.emplace(m_err);
    const NoPauses noPauses;
    SlideProgress progress(m_plan, m_err);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), m_workFolder->path());
    LessonPlan::GenerateMarketPlan({
        .automation = m_office ? m_office->automation() : static_cast<om::Automation&>(m_directly),
        .statement = [&](const QString& key) { return progress.statement(key); },
        .productName = [&] { return progress.productName(); },
        .planTitle = [&] { return m_plan.planTitle.value_or(QString()); },
        .programFolder = m_request.programFolder,
        .environment = environment,
        .stopRequested = &StopOnSignals::stopped,
        .templateFile = m_request.templateFile,
        .sectionOverflows =
            [&](const PlanSection& section) {
                m_err << "deckwright: slide " << section.slide << " (" << section.caption
                      << ") overflows: its points and tables do not fit even with "
                      << int(LessonPlan::kSmallestFontSize) << " pt text; everything is written\n";
                m_err.flush();
                if (m_request.sectionOverflows) {
                    m_request.sectionOverflows(section);
                }
            },
        .chartProblem =
            [&](const PlanSection& section, const QString& message) {
                m_err << "deckwright: slide " << section.slide << " (" << section.caption << "): " << message
                      << "\n";
                m_err.flush();
                if (m_request.chartProblem) {
                    m_request.chartProblem(section, message);
                }
            },
        .notes =
            [&](const QString& key) {
                const auto notes = m_plan.notes.find(key);
                return notes == m_plan.notes.end() ? QString() : notes->second;
            },
        .audiences = [&] { return m_plan.audiences; },
        .onlyAudience = m_audience,
    });
    return m_messages->shown();
}

// Saves the deck into the run's folder; returns why it could not be saved, or empty.
QString DeckRun::save()
{
    const QString saved =
        m_workFolder->filePath(QStringLiteral("deck.") + QFileInfo(m_request.deck).suffix());
    try {
        if (m_office) {
            m_office->savePresentation(saved, m_format,
                                       {.notesPages = m_request.notesPages,
                                        .universalAccess = m_request.universalAccess,
                                        .title = m_plan.planTitle.value_or(QString())});
        } else {
            m_directly.savePresentation(saved);
        }
    } catch (const om::AutomationError& error) {
        const QString why = QString::fromUtf8(error.what());
        return officeLog().isEmpty()
                   ? QStringLiteral("%1 could not be saved: %2").arg(m_request.deck, why)
                   : QStringLiteral("%1 could not be saved: %2 %3").arg(m_request.deck, why, officeLog());
    }
    return {};
}

// The one way the office ends, whatever the run's outcome.
void DeckRun::endOffice()
{
    m_endWhenStopped.reset();
    if (m_office) {
        m_office->stop();
    }
}

// Where a failure points the user to the office's own messages; empty without an office.
QString DeckRun::officeLog() const
{
    return m_office ? QStringLiteral("LibreOffice's own messages are in %1.").arg(m_office->logFile())
                    : QString();
}

} // namespace

int run(const SettingsStore& store, const Request& request, QTextStream& err)
{
    DeckRun deck(request, err);
    return deck.run(store);
}

} // namespace deckwright::ExportDeckCommand
