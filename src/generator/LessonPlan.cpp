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
#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace deckwright::LessonPlan {
namespace {

using om::textOf;

const QString kMarketingPlan = QStringLiteral("Marketing Plan");
constexpr float kPauseSeconds = 0.5F;
const char* const kRunStopped = "The run stopped here: the steps after this one had nothing to work on.";

using om::required;

// Slide 1, then the slides of the audience's sections in its order.
std::vector<int> slidesOf(const Audience& audience)
{
    std::vector<int> slides{1};
    for (const QString& key : audience.sections) {
        for (const PlanSection& section : PlanSections::all()) {
            if (section.key == key) {
                slides.push_back(section.slide);
            }
        }
    }
    return slides;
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
            if (!chosen.ignoredChoice.isEmpty() && sources.ignoredChoice) {
                sources.ignoredChoice(chosen.ignoredChoice);
            }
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
        // Notes are written exactly as they stand, paragraph for paragraph: they are what the
        // presenter reads, not points to lay out. A section without notes leaves its notes page
        // alone, so a plan without notes makes the same deck as before notes existed.
        step(300 + 2 * k, [&] {
            const QString notes = sources.notes(section.notesKey);
            if (notes.isEmpty()) {
                return;
            }
            const std::shared_ptr<om::NotesPage> page =
                required(slide(section.slide)->notesPage(), "The slide has no notes page.");
            textOf(required(page->bodyPlaceholder(), "The notes page has no body placeholder."))
                ->setText(notes);
        });
        // The pause carries the placement's label: the labels are the line numbers users quote
        // from error reports, and these two steps have always shared one.
        step(line + 4, [] { Pause(kPauseSeconds); });
    }

    if (sources.onlyAudience) {
        step(350, [&] {
            const std::vector<int> wanted = slidesOf(*sources.onlyAudience);
            const std::shared_ptr<om::Presentation> deck = required(presentation, noPresentation);
            // Deleted from the last, so the numbers of those still to go stay as they were.
            std::vector<int> kept;
            for (int number = deck->slideCount(); number >= 1; --number) {
                if (std::find(wanted.begin(), wanted.end(), number) == wanted.end()) {
                    slide(number)->remove();
                } else {
                    kept.insert(kept.begin(), number);
                }
            }
            for (int position = 0; position < int(wanted.size()); ++position) {
                const auto at = std::find(kept.begin(), kept.end(), wanted[size_t(position)]);
                if (at == kept.end()) {
                    throw std::runtime_error("The template lacks a slide of the audience.");
                }
                const int current = int(at - kept.begin());
                if (current != position) {
                    slide(current + 1)->moveTo(position + 1);
                    std::rotate(kept.begin() + position, at, at + 1);
                }
            }
        });
    } else {
        std::vector<Audience> audiences;
        step(340, [&] { audiences = sources.audiences(); });
        for (const Audience& audience : audiences) {
            step(340, [&] {
                required(presentation, noPresentation)->addNamedSlideShow(audience.name, slidesOf(audience));
            });
        }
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
