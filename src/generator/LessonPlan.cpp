#include "generator/LessonPlan.h"

#include "generator/ChartPlacement.h"
#include "generator/ObjectModel.h"
#include "generator/Pause.h"
#include "generator/StatementLines.h"
#include "generator/TablePlacement.h"
#include "generator/TemplateChoice.h"
#include "generator/TextPlacement.h"
#include "generator/WorkingCopy.h"
#include "plan/PlanSections.h"
#include "plan/PlanTable.h"
#include "shell/ErrorReport.h"
#include "shell/StepGuard.h"

#include <QFileInfo>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>

namespace deckwright::LessonPlan {
namespace {

const QString kMarketingPlan = QStringLiteral("Marketing Plan");
constexpr float kPauseSeconds = 0.5F;
const char* const kRunStopped = "The run stopped here: the steps after this one had nothing to work on.";

using om::required;

std::shared_ptr<om::TextRange> textOf(const std::shared_ptr<om::Shape>& shape)
{
    const std::shared_ptr<om::TextFrame> frame = required(shape->textFrame(), "The shape has no text frame.");
    return required(frame->textRange(), "The shape has no text.");
}

} // namespace

QString productLine(const QString& productName)
{
    return QString(productName).remove(kMarketingPlan, Qt::CaseSensitive) + QStringLiteral("\r\n") +
           kMarketingPlan;
}

void GenerateMarketPlan(const GenerationSources& sources)
{
    StepGuard guard(kLocationGenerateMarketPlan);
    std::shared_ptr<om::Application> created;
    std::shared_ptr<om::Application> running;
    std::shared_ptr<om::Presentation> presentation;
    QString workingCopy;
    // Held until the office has read the copy: a fresh folder, made because the usual one was
    // blocked, is removed when it is let go.
    std::optional<WorkingFolder> folder;

    // A failure that leaves the steps after it nothing to work on (no working copy, no program
    // to open it in, no presentation) ends the run there: its one report says so, and the
    // steps that would only fail in turn are skipped instead of each reporting the same loss.
    bool stopped = false;
    const auto step = [&](int line, const std::function<void()>& action) {
        if (!stopped && !sources.stopRequested()) {
            guard.step(line, action);
        }
    };
    const auto lastStepIfFailing = [&](int line, const std::function<void()>& action,
                                       const std::function<bool()>& nothingLeft) {
        step(line, [&] {
            try {
                action();
            } catch (...) {
                if (!nothingLeft()) {
                    throw;
                }
                stopped = true;
                throw om::AutomationError(StepGuard::describeCurrentException() + QLatin1Char('\n') +
                                          QString::fromUtf8(kRunStopped));
            }
        });
    };
    const char* noPresentation = "The presentation is not open.";

    step(100, [&] { created = sources.automation.create(); });
    // Only an office this run started is ended again when the run opened nothing in it; one the
    // user had running stays as it was.
    const bool startedHere = created && sources.automation.startedByLastCreate();
    lastStepIfFailing(
        102, [&] { running = sources.automation.attach(); }, [] { return true; });
    lastStepIfFailing(
        104,
        [&] {
            const TemplateChoice::Template chosen =
                sources.templateFile.isEmpty()
                    ? TemplateChoice::current(sources.programFolder, sources.environment)
                    : TemplateChoice::forThisRunOnly(sources.templateFile);
            // A user's copy gone missing is reported here, naming the user's template, as a
            // missing template of the program's own is reported by the copy below.
            const QString source = chosen.fileToCopy();
            // The path is only set once the copy is in a folder known to be ours: step 108 must
            // never open a file from a folder that someone else controls.
            folder.emplace(sources.environment);
            workingCopy = folder->filePath(workingCopyFileName(source));
            replaceWithCopy(source, *folder, workingCopyFileName(source));
        },
        // A copy left by an earlier run is still opened, as it always was.
        [&] { return workingCopy.isEmpty() || !QFileInfo::exists(workingCopy); });
    // Without the created application (its failure is reported) there is nothing to show.
    step(106, [&] {
        if (created) {
            created->setVisible(true);
        }
    });
    lastStepIfFailing(
        108,
        [&] {
            // Opened untitled, the result has no file behind it: a save asks the user where,
            // instead of writing into our temporary folder, which the next run replaces.
            presentation = required(running, "The running presentation program could not be reached.")
                               ->openUntitled(workingCopy);
        },
        [&] { return !presentation; });
    const bool opened = presentation != nullptr;
    folder.reset();
    const auto slide = [&](int number) {
        return required(required(presentation, noPresentation)->slide(number), "The slide is missing.");
    };
    step(110, [&] {
        const std::shared_ptr<om::Shape> shape = required(slide(1)->shape(2), "Slide 1 has no second shape.");
        textOf(shape)->setText(productLine(sources.productName()));
    });
    step(112, [] { Pause(kPauseSeconds); });
    step(114, [&] {
        const std::shared_ptr<om::Shape> shape = required(slide(1)->shape(1), "Slide 1 has no shape.");
        textOf(shape)->setText(sources.planTitle());
    });
    step(116, [] { Pause(kPauseSeconds); });

    const auto& sections = PlanSections::all();
    for (int k = 0; k < PlanSections::kSectionCount; ++k) {
        const PlanSection& section = sections[k];
        const int line = 120 + 6 * k;
        if (stopped || sources.stopRequested()) {
            break;
        }
        // A test that fails counts as passed, so a store that cannot be read is reported again
        // by the steps that follow rather than silently skipping the section.
        if (guard.test(line, [&] { return !sources.statement(section.key).isEmpty(); })) {
            std::optional<QStringList> lines;
            step(line + 2, [&] { lines = statementLines(sources.statement(section.key)); });
            step(line + 4, [&] {
                // With the statement unread (its failure is reported already) there is nothing to
                // place, and emptying the shape would only destroy its template text.
                if (!lines) {
                    return;
                }
                const std::shared_ptr<om::Shape> shape =
                    required(slide(section.slide)->shape(section.shapeName), "The shape is missing.");
                // A statement without tables is written exactly as it always was.
                const auto chartProblem = [&](const QString& message) {
                    if (!sources.chartProblem) {
                        throw om::AutomationError(message);
                    }
                    sources.chartProblem(section, message);
                };
                if (!PlanTables::holdsTable(*lines)) {
                    updateText(*lines, textOf(shape));
                    // A chart line with nothing to show is written as text, and said.
                    if (holdsChartLine(*lines)) {
                        QStringList problems;
                        withCharts(PlanTables::blocks(*lines), &problems);
                        if (!problems.isEmpty()) {
                            chartProblem(problems.join(QLatin1String("; ")));
                        }
                    }
                    return;
                }
                placeTables(
                    *lines, shape,
                    [&](const SectionLayout&) {
                        if (sources.sectionOverflows) {
                            sources.sectionOverflows(section);
                        }
                    },
                    sources.chartProblem ? std::function<void(const QString&)>(chartProblem)
                                         : std::function<void(const QString&)>());
            });
        }
        // The pause carries the placement's label: the labels are the line numbers users quote
        // from error reports, and these two steps have always shared one.
        step(line + 4, [] { Pause(kPauseSeconds); });
    }

    step(224, [&] {
        if (created) {
            created->unselectActiveWindowSelection();
        }
    });
    step(226, [&] { slide(1)->select(); });
    // Releasing always happens, also when the run is stopped early, so the office and the
    // presentation are left to the user and nothing of ours holds on to them.
    guard.step(228, [&] { presentation.reset(); });
    guard.step(230, [&] { running.reset(); });
    guard.step(232, [&] {
        // An office started for a presentation that never opened would stay behind without a
        // window, and the next run would warn that it may be open.
        if (startedHere && !opened) {
            created->quit();
        }
        created.reset();
    });
}

} // namespace deckwright::LessonPlan
