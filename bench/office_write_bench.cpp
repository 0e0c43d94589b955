// Writes 16 shapes of 6 lines each into a running office, as a generation run does with the
// pauses taken out, and prints the median time of several runs. Starts an office of its own:
// headless by default, with windows when given --visible (run it under xvfb-run then).
//
//   office_write_bench [--visible] [--runs N]

#include "BenchOptions.h"
#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace deckwright;

// Measures text placement in a running office with its pauses removed: each run opens a fresh copy
// of a generated presentation, finds the same named shape on slides 2 through kShapes + 1, and
// hands its text range, wrapped in TimedTextRange, to LessonPlan::updateText. The wrapper forwards
// every call to the office's range and adds the call's count and duration to one shared
// OperationTimes. Those times are reset at the start of each run, so the per-operation table shows
// the last run only. A final probe repeats one short text read to give the cost of a single round
// trip.
constexpr int kShapes = 16;
const QString kShapeName = QStringLiteral("Rectangle 3");

// Six lines in the way the plan sections' guidance reads: points and dashed sub-points.
const QStringList kLines{
    QStringLiteral("Positioning of product or service."),
    QStringLiteral(
        "- Statement that distinctly defines the product in its market and against its competition."),
    QStringLiteral("Target market"),
    QStringLiteral("- Who buys, where and why"),
    QStringLiteral("  - Segments by size and need"),
    QStringLiteral("Price points and margins"),
};

// What the placement asked of the object model: per operation, how often and for how long.
struct OperationTimes
{
    // Keyed by operation name; std::map keeps the keys sorted, so the report lists operations
    // alphabetically.
    std::map<std::string, std::pair<long, qint64>> byName; // count, nanoseconds

    // Sums the call counts over every operation; with nothing recorded it is 0.
    long count() const
    {
        long total = 0;
        for (const auto& [name, entry] : byName) {
            total += entry.first;
        }
        return total;
    }
};

// Passes every operation on to the office's text range, timing it.
class TimedTextRange : public om::TextRange
{
public:
    // Holds the times by reference, so the OperationTimes must outlive this wrapper and every
    // wrapper that characters() makes from it.
    TimedTextRange(std::shared_ptr<om::TextRange> inner, OperationTimes& times)
        : m_inner(std::move(inner)), m_times(times)
    {
    }

    // The entry is written by Record's destructor, which runs after call() has produced its
    // result, or when it throws. So one body serves both calls that return a value and calls that
    // return void.
    template <typename Call> auto timed(const char* name, Call&& call) const
    {
        QElapsedTimer timer;
        timer.start();
        struct Record
        {
            OperationTimes& times;
            const char* name;
            QElapsedTimer& timer;
            ~Record()
            {
                auto& entry = times.byName[name];
                ++entry.first;
                entry.second += timer.nsecsElapsed();
            }
        } record{m_times, name, timer};
        return call();
    }
    QString text() const override
    {
        return timed("text", [&] { return m_inner->text(); });
    }
    void setText(const QString& text) override
    {
        timed("setText", [&] { m_inner->setText(text); });
    }
    std::shared_ptr<om::TextRange> characters(int start, int length) override
    {
        // The returned sub-range is wrapped as well, so work on it lands in the same table; the
        // "characters" entry counts only the calls that make sub-ranges.
        auto range = timed("characters", [&] { return m_inner->characters(start, length); });
        return std::make_shared<TimedTextRange>(range, m_times);
    }
    std::shared_ptr<om::TextFrame> parent() override
    {
        // The frame is returned unwrapped, so operations made through it are not counted.
        return timed("parent", [&] { return m_inner->parent(); });
    }
    void setBulletVisible(bool visible) override
    {
        timed("setBulletVisible", [&] { m_inner->setBulletVisible(visible); });
    }
    void setBulletType(om::BulletType type) override
    {
        timed("setBulletType", [&] { m_inner->setBulletType(type); });
    }
    void setFontSize(float points) override
    {
        timed("setFontSize", [&] { m_inner->setFontSize(points); });
    }
    void setParagraphAlignment(om::ParagraphAlignment alignment) override
    {
        timed("setParagraphAlignment", [&] { m_inner->setParagraphAlignment(alignment); });
    }
    void setBulletStyle(om::BulletStyle style) override
    {
        timed("setBulletStyle", [&] { m_inner->setBulletStyle(style); });
    }
    void setFontBold(bool bold) override
    {
        timed("setFontBold", [&] { m_inner->setFontBold(bold); });
    }
    void setFontItalic(bool italic) override
    {
        timed("setFontItalic", [&] { m_inner->setFontItalic(italic); });
    }

private:
    std::shared_ptr<om::TextRange> m_inner;
    OperationTimes& m_times;
};

} // namespace

using deckwright::bench::median;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool visible = arguments.contains(QStringLiteral("--visible"));
    const int runs = deckwright::bench::intOption(arguments, QStringLiteral("--runs"), 7);

    test::TestOffice office(!visible);
    if (!office.start()) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.error()));
        return 1;
    }
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("template.pptx"));
    // Asks for one slide more than there are shapes; the loop below writes slides 2 to kShapes + 1
    // and leaves slide 1 alone.
    office.createPresentation(templatePath, kShapes + 1);
    // An empty hook takes the place of the pauses, so they add no waiting to the timings.
    LessonPlan::setPauseHook([](float) {});

    const auto application = office.automation()->create();
    std::vector<double> seconds;
    std::vector<double> lookupSeconds;
    OperationTimes times;
    for (int run = 0; run < runs; ++run) {
        const QString file = folder.filePath(QStringLiteral("run%1.pptx").arg(run));
        // Each run gets its own copy under a new name, so text from earlier runs never carries
        // over.
        QFile::copy(templatePath, file);
        const auto presentation = application->open(file);
        times = {};
        QElapsedTimer timer;
        timer.start();
        // Lookup time is also part of the run's total; it is kept separately so the report can
        // show what share it takes.
        qint64 lookupNs = 0;
        for (int slide = 2; slide <= kShapes + 1; ++slide) {
            QElapsedTimer lookup;
            lookup.start();
            const auto range = presentation->slide(slide)->shape(kShapeName)->textFrame()->textRange();
            lookupNs += lookup.nsecsElapsed();
            LessonPlan::updateText(kLines, std::make_shared<TimedTextRange>(range, times));
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        lookupSeconds.push_back(lookupNs / 1e9);
        // Closing the documents stops open presentations from piling up in the office from run to
        // run.
        office.closeAllDocuments();
    }

    // The cost of one round trip over the connection, for comparison: a short text read.
    const QString probePath = folder.filePath(QStringLiteral("probe.pptx"));
    QFile::copy(templatePath, probePath);
    const auto probe = application->open(probePath)->slide(2)->shape(kShapeName)->textFrame()->textRange();
    constexpr int kProbes = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kProbes; ++i) {
        probe->text();
    }
    // This is the average per read: for example, 2000 reads taking 1.2 s in all give 0.6 ms.
    const double roundTripMs = timer.nsecsElapsed() / 1e6 / kProbes;

    const double best = *std::min_element(seconds.begin(), seconds.end());
    std::printf("office_write_bench (%s office): %d shapes x %zd lines, %d runs\n",
                visible ? "visible" : "headless", kShapes, size_t(kLines.size()), runs);
    std::printf("  median %.3f s, best %.3f s per run\n", median(seconds), best);
    std::printf("  of which finding slides and shapes: median %.3f s\n", median(lookupSeconds));
    std::printf("  %ld text operations in the last run:\n", times.count());
    for (const auto& [name, entry] : times.byName) {
        // The average is the total divided by the count: for example, 96 calls taking 48 ms in all
        // print 0.500 ms each.
        std::printf("    %-17s %4ld x %.3f ms = %.0f ms\n", name.c_str(), entry.first,
                    entry.second / 1e6 / double(entry.first), entry.second / 1e6);
    }
    std::printf("  one round trip (a text read): %.3f ms\n", roundTripMs);
    return 0;
}
