// How the time to place one statement grows with the statement's length: writes statements of
// 1,000 and 10,000 lines (or the counts given) into one shape of a real office, with the
// half-second closing pause taken out, and prints the median time per statement and per line.
// Linear growth means ten times the lines take about ten times as long. Reading the text back
// after every line, as placement does, is also timed on its own, since that read is the part
// that could grow with the text already written. Starts an office of its own: headless, or with
// the presentation in a window when given --visible (then run it under xvfb-run), as the
// program shows it to the user.
//
// With --template, the statement goes into the body shape of slide 3 of that presentation (the
// program's template, whose body text shrinks to fit its shape) instead of a plain text shape.
// With --direct (and --template), no office is started: the statement goes into the template
// through the office-free .pptx writer, whose text model should keep each read and each size
// change linear in the text, so 4,000 lines take about four times as long as 1,000.
//
//   placement_scaling_bench [--visible] [--template marketing_plan.pptx] [--lines 1000,10000] [--runs N]
//   placement_scaling_bench --direct --template marketing_plan.pptx --lines 1000,4000

#include "BenchOptions.h"
#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "generator/pptx/PptxAutomation.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace deckwright;

const QString kShapeName = QStringLiteral("Rectangle 3");

// Lines like a long statement's: points, dashed sub-points and now and then an empty line.
QStringList statementOf(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 9) {
            lines.append(QString());
        } else if (i % 3 == 0) {
            lines.append(QStringLiteral("Point %1 of the plan, in a line of ordinary length").arg(i));
        } else {
            lines.append(QStringLiteral("- Sub-point %1 with a few more words behind the dash").arg(i));
        }
    }
    return lines;
}

// Passes every operation on to the office's text range and adds up the time of reading the whole
// text back.
class ReadTimingTextRange : public om::TextRange
{
public:
    ReadTimingTextRange(std::shared_ptr<om::TextRange> inner, qint64& readNs)
        : m_inner(std::move(inner)), m_readNs(readNs)
    {
    }
    QString text() const override
    {
        QElapsedTimer timer;
        timer.start();
        QString text = m_inner->text();
        m_readNs += timer.nsecsElapsed();
        return text;
    }
    void setText(const QString& text) override { m_inner->setText(text); }
    std::shared_ptr<om::TextRange> characters(int start, int length) override
    {
        return m_inner->characters(start, length);
    }
    std::shared_ptr<om::TextFrame> parent() override { return m_inner->parent(); }
    void setBulletVisible(bool visible) override { m_inner->setBulletVisible(visible); }
    void setBulletType(om::BulletType type) override { m_inner->setBulletType(type); }
    void setFontSize(float points) override { m_inner->setFontSize(points); }
    void setParagraphAlignment(om::ParagraphAlignment alignment) override
    {
        m_inner->setParagraphAlignment(alignment);
    }
    void setBulletStyle(om::BulletStyle style) override { m_inner->setBulletStyle(style); }
    void setFontBold(bool bold) override { m_inner->setFontBold(bold); }
    void setFontItalic(bool italic) override { m_inner->setFontItalic(italic); }

private:
    std::shared_ptr<om::TextRange> m_inner;
    qint64& m_readNs;
};

} // namespace

using deckwright::bench::median;

int main(int argc, char** argv)
{
    // The office-free writer fits text with Qt's own layout, which needs fonts, not a display.
    const bool direct =
        std::any_of(argv, argv + argc, [](const char* a) { return std::strcmp(a, "--direct") == 0; });
    if (direct) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::unique_ptr<QCoreApplication> app = direct ? std::make_unique<QGuiApplication>(argc, argv)
                                                         : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList arguments = app->arguments();
    const int runs = deckwright::bench::intOption(arguments, QStringLiteral("--runs"), 3);
    const qsizetype linesAt = arguments.indexOf(QStringLiteral("--lines"));
    std::vector<int> counts{1000, 10000};
    if (linesAt > 0) {
        counts.clear();
        for (const QString& count : arguments.value(linesAt + 1).split(QLatin1Char(','))) {
            counts.push_back(count.toInt());
        }
    }

    const bool visible = arguments.contains(QStringLiteral("--visible"));
    const qsizetype templateAt = arguments.indexOf(QStringLiteral("--template"));
    if (direct && templateAt < 0) {
        std::fprintf(stderr, "--direct needs --template\n");
        return 1;
    }
    std::optional<test::TestOffice> office;
    PptxAutomation writer;
    if (!direct) {
        office.emplace(!visible);
        if (!office->start()) {
            std::fprintf(stderr, "office did not start: %s\n", qPrintable(office->error()));
            return 1;
        }
    }
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("template.pptx"));
    const int slideNumber = templateAt > 0 ? 3 : 2;
    if (templateAt > 0) {
        QFile::copy(arguments.value(templateAt + 1), templatePath);
    } else {
        office->createPresentation(templatePath, 2);
    }
    LessonPlan::setPauseHook([](float) {});
    const auto application = direct ? writer.create() : office->automation()->create();
    application->setVisible(visible);

    std::printf("placement_scaling_bench: one statement into %s of %s, %d runs each, pause off\n",
                templateAt > 0 ? "the template's body shape" : "a plain text shape",
                direct    ? "the office-free writer"
                : visible ? "a visible office"
                          : "a headless office",
                runs);
    std::printf("  %8s  %12s  %14s  %16s\n", "lines", "median s", "ms per line", "of which reads s");
    double firstSeconds = 0;
    int firstCount = 0;
    int fileNumber = 0;
    for (const int count : counts) {
        const QStringList lines = statementOf(count);
        std::vector<double> seconds;
        std::vector<double> readSeconds;
        for (int run = 0; run < runs; ++run) {
            const QString file = folder.filePath(QStringLiteral("run%1.pptx").arg(fileNumber++));
            QFile::copy(templatePath, file);
            const auto presentation = application->open(file);
            const auto range = presentation->slide(slideNumber)->shape(kShapeName)->textFrame()->textRange();
            qint64 readNs = 0;
            QElapsedTimer timer;
            timer.start();
            LessonPlan::updateText(lines, std::make_shared<ReadTimingTextRange>(range, readNs));
            seconds.push_back(timer.nsecsElapsed() / 1e9);
            readSeconds.push_back(readNs / 1e9);
            if (office) {
                office->closeAllDocuments();
            }
        }
        const double typical = median(seconds);
        std::printf("  %8d  %12.3f  %14.3f  %16.3f\n", count, typical, typical * 1000 / count,
                    median(readSeconds));
        std::fflush(stdout);
        if (firstCount == 0) {
            firstSeconds = typical;
            firstCount = count;
        } else {
            std::printf("  %d lines take %.1f times as long as %d lines (%.1f would be linear)\n", count,
                        typical / firstSeconds, firstCount, double(count) / firstCount);
        }
    }
    return 0;
}
