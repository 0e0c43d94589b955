// Runs a whole generation of a sample plan into the template beside the program, in a visible
// office of its own, shows one of the filled slides and photographs the screen. Run it on a
// virtual display:
//
//   tools/screenshot_generated_slide.sh [output.png]

#include "generator/LessonPlan.h"
#include "generator/Pause.h"
#include "generator/StoredStatements.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace deckwright;

namespace {

// A plan as a product manager might write it for a small hardware product.
void storeSamplePlan(SettingsStore& store)
{
    const auto& sections = PlanSections::all();
    const auto save = [&](int section, const QString& statement) {
        store.SaveSetting(kApplicationName, kProductTitle, sections[section].key, statement);
    };
    for (int section = 0; section < 16; ++section) {
        save(section, sections[section].guidanceText);
    }
    save(0, QStringLiteral("The smart-home hub market grew 18% last year and is consolidating.\r\n"
                           "- Three platforms hold 71% of unit sales\r\n"
                           "- Average selling prices fell 12% while sensor attach rates doubled\r\n"
                           "Buyers now expect local control and no subscription"));
    save(10, QStringLiteral("Launch price: $149 for the hub, $199 with two sensors\r\n"
                            "- 20% below the leading hub at comparable features\r\n"
                            "- No subscription; optional remote access at $2 a month\r\n"
                            "Policies\r\n"
                            "- 60-day returns and a two-year warranty\r\n"
                            "- Channel partners hold list price for the first two quarters"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("generated-slide.png"));
    const int shownSlide = app.arguments().value(2, QStringLiteral("12")).toInt();

    test::TestOffice office(/*headless=*/false);
    if (!office.start()) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.error()));
        return 1;
    }
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("settings.sqlite")));
    storeSamplePlan(store);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), folder.path());
    const auto automation = office.automation();

    LessonPlan::setPauseHook([](float) {});
    LessonPlan::GenerateMarketPlan({*automation, LessonPlan::storedStatements(store),
                                    [] { return QStringLiteral("Lumen Hub Marketing Plan"); },
                                    [] { return QStringLiteral("Go-to-market plan, fiscal year 2026"); },
                                    QCoreApplication::applicationDirPath(), environment});

    // Bring a section slide into view as the user would by clicking it, with nothing selected.
    // A slide number outside the sections shows the nearest section slide.
    const PlanSection& shown = PlanSections::all()[std::clamp(shownSlide - PlanSections::kFirstSectionSlide,
                                                              0, PlanSections::kSectionCount - 1)];
    office.selectShape(deckwright::test::TestOffice::kUntitled, shown.slide, shown.shapeName);
    automation->attach()->unselectActiveWindowSelection();

    // Give the office time to paint the slide before the picture is taken.
    QThread::msleep(2500);
    const int shot = QProcess::execute(QStringLiteral("import"),
                                       {QStringLiteral("-window"), QStringLiteral("root"), output});
    office.stop();
    if (shot != 0) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
