// Times a whole generation run, sixteen sections with statements, against an office that is
// already running, with the real half-second pauses. Prints the total, the fixed pacing (the
// pauses the run takes, counted) and what the run costs beyond that pacing. Starts an office of
// its own: headless by default, with windows when given --visible (run it under xvfb-run then).
//
//   generate_bench [--visible] [--runs N]

#include "BenchOptions.h"
#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/StoredStatements.h"
#include "plan/PlanSections.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace deckwright;

namespace {

// Counts the error reports, which a clean run has none of.
class CountingMessageSeam : public MessageSeam
{
public:
    MessageAnswer show(const Message&) override
    {
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

// A plan as a user writes it: each section's guidance with two lines of the user's own added.
void storePlan(SettingsStore& store)
{
    for (const PlanSection& section : PlanSections::all()) {
        store.SaveSetting(
            kApplicationName, kProductTitle, section.key,
            section.guidanceText +
                QStringLiteral("\r\nOur own point for %1\r\n- and a detail of it").arg(section.caption));
    }
}

} // namespace

using deckwright::bench::median;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool visible = arguments.contains(QStringLiteral("--visible"));
    const int runs = std::max(1, deckwright::bench::intOption(arguments, QStringLiteral("--runs"), 3));

    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("marketing_plan.pptx")))) {
        std::fprintf(stderr, "no marketing_plan.pptx beside the benchmark in %s\n",
                     qPrintable(programFolder));
        return 1;
    }
    test::TestOffice office(!visible);
    if (!office.start()) {
        std::fprintf(stderr, "the office did not start: %s\n", qPrintable(office.error()));
        return 1;
    }
    const auto automation = office.automation();
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("settings.sqlite")));
    storePlan(store);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), folder.path());
    CountingMessageSeam reports;
    setMessageSeam(&reports);

    const LessonPlan::GenerationSources sources{*automation,
                                                LessonPlan::storedStatements(store),
                                                [] { return QStringLiteral("Lumen Hub Marketing Plan"); },
                                                [] { return QStringLiteral("Go-to-market plan 2026"); },
                                                programFolder,
                                                environment};

    // A first run without waiting warms the office up and counts the pauses a run takes.
    int pauses = 0;
    double pacing = 0;
    LessonPlan::setPauseHook([&](float seconds) {
        ++pauses;
        pacing += seconds;
    });
    QElapsedTimer timer;
    timer.start();
    LessonPlan::GenerateMarketPlan(sources);
    const double unpaced = timer.nsecsElapsed() / 1e9;
    LessonPlan::setPauseHook(nullptr);
    office.closeAllDocuments();

    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        LessonPlan::GenerateMarketPlan(sources);
        totals.push_back(timer.nsecsElapsed() / 1e9);
        office.closeAllDocuments();
    }
    setMessageSeam(nullptr);

    const double total = median(totals);
    std::printf("office: %s, already running; plan: 16 sections with statements\n",
                visible ? "with windows" : "headless");
    std::printf("runs: %d (median)  error reports: %d\n", runs, reports.shown);
    std::printf("total:    %6.3f s\n", total);
    std::printf("pacing:   %6.3f s  (%d pauses of 0.5 s)\n", pacing, pauses);
    std::printf("overhead: %6.3f s  (target under 1 s)\n", total - pacing);
    std::printf("the same run without waiting: %.3f s (first run, office cold)\n", unpaced);
    return reports.shown == 0 ? 0 : 1;
}
