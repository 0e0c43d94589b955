// Fills one slide of a fresh presentation in a visible office of its own, the way generation
// fills a section's slide, and photographs the screen. Run on a virtual display:
//
//   tools/screenshot_filled_slide.sh [output.png]

#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace deckwright;
    QCoreApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("filled-slide.png"));

    test::TestOffice office(/*headless=*/false);
    if (!office.start()) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.error()));
        return 1;
    }
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("demo.pptx"));
    office.createPresentation(file, 3);

    const auto application = office.automation()->create();
    application->setVisible(true);
    const auto presentation = application->open(file);
    LessonPlan::updateText(
        {QStringLiteral("Positioning of product or service."),
         QStringLiteral("- Statement that distinctly defines the product in its market and against its "
                        "competition over time."),
         QStringLiteral("Target customers"), QStringLiteral("- Who buys, and what they need"),
         QStringLiteral("  - Small offices first"), QString(), QStringLiteral("Price points and margins")},
        presentation->slide(2)->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange());
    application->unselectActiveWindowSelection();

    // Give the office time to paint the slide before the picture is taken.
    QThread::msleep(2500);
    const int shot = QProcess::execute(QStringLiteral("import"),
                                       {QStringLiteral("-window"), QStringLiteral("root"), output});
    office.stop();
    if (shot != 0) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(output));
    return 0;
}
