#include "generator/pptx/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace deckwright::pptx {
namespace {

// The tab stops a DrawingML body has when it names none: one inch apart.
constexpr double kDefaultTabStop = 72.0;

// Text is laid out on a device of 7200 dots per inch, a hundred pixels to the point: the layout
// rounds line heights to whole pixels, which at the screen's resolution would add up to lines
// of overflow in a long text.
constexpr double kPixelsPerPoint = 100.0;

const QImage& pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(int(std::lround(kPixelsPerPoint * 72 / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(kPixelsPerPoint * 72 / 0.0254)));
        return image;
    }();
    return device;
}

// The height the paragraphs take at the scale, in points.
double heightAt(const QList<FitParagraph>& paragraphs, double width, double scale)
{
    double height = 0;
    for (const FitParagraph& paragraph : paragraphs) {
        QFont font(paragraph.family);
        font.setPointSizeF(paragraph.size * scale);
        font.setBold(paragraph.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        QTextLayout layout(paragraph.text, QFont(font, &pointDevice()), &pointDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Qt takes the tab distance in pixels of a 96 dpi screen, whatever the device.
        option.setTabStopDistance(kDefaultTabStop * 96 / 72);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            const double start = lines == 0 ? paragraph.firstLineStart : paragraph.otherLinesStart;
            line.setLineWidth(std::max(1.0, width - start) * kPixelsPerPoint);
            line.setLeadingIncluded(true);
            height += line.height() / kPixelsPerPoint * paragraph.lineSpacing;
            ++lines;
        }
        layout.endLayout();
        if (lines == 0) { // an empty paragraph still takes a line
            const QFontMetricsF metrics(QFont(font, &pointDevice()));
            height += metrics.lineSpacing() / kPixelsPerPoint * paragraph.lineSpacing;
        }
        height += (paragraph.spaceBefore + paragraph.spaceAfter) * scale;
    }
    return height;
}

} // namespace

std::optional<Shrink> shrinkToFit(const QList<FitParagraph>& paragraphs, double width, double height)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    if (heightAt(paragraphs, width, 1.0) <= height) {
        return Shrink{};
    }
    // The height grows with the scale, so the largest percent that fits is found by halving.
    int fits = 1;
    int overflows = 100;
    while (overflows - fits > 1) {
        const int middle = (fits + overflows) / 2;
        (heightAt(paragraphs, width, middle / 100.0) <= height ? fits : overflows) = middle;
    }
    return Shrink{fits * 1000};
}

} // namespace deckwright::pptx
