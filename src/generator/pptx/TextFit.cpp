#include "generator/pptx/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <array>
#include <atomic>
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

// Arial's advance widths for the printable ASCII characters from the space on, in 2048ths of an
// em, the larger of the regular and the bold face's. Liberation Sans, which draws Arial here, was
// made metric-compatible with it: every width, and so every line break, is the same.
constexpr std::array<short, 95> kArialAdvances = {
    569,  682,  971,  1139, 1139, 1821, 1479, 487,  682,  682,  797,  1196, 569,  682,  569,  569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 682,  682,  1196, 1196, 1196, 1251,
    2079, 1479, 1479, 1479, 1479, 1366, 1251, 1593, 1479, 569,  1139, 1479, 1251, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 682,  569,  682,  1196, 1139,
    682,  1139, 1251, 1139, 1251, 1139, 682,  1251, 1251, 569,  569,  1139, 569,  1821, 1251, 1251,
    1251, 1251, 797,  1139, 682,  1251, 1139, 1593, 1139, 1139, 1024, 797,  573,  797,  1196};
constexpr double kArialUnitsPerEm = 2048;
// Ascent, descent and line gap: the line height of both faces.
constexpr double kArialLineHeight = (1854.0 + 434 + 67) / kArialUnitsPerEm;
// Kerning moves a pair by a few hundredths of an em, and the layout rounds to a hundredth of a
// point; the bound takes every word and line this much larger.
constexpr double kBoundMargin = 1.03;

std::atomic<bool> measured{false};

bool hasArialMetrics(const QString& family)
{
    return family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
           family.compare(QLatin1String("Liberation Sans"), Qt::CaseInsensitive) == 0;
}

// The lines a paragraph takes at most, wrapped at spaces only: the layout also breaks after a
// hyphen, and a wider text or fewer places to break never make fewer lines. Empty when a
// character has no known width or a word alone is wider than its line.
std::optional<int> boundedLines(const FitParagraph& paragraph, double width)
{
    const double pointsPerUnit = paragraph.size / kArialUnitsPerEm * kBoundMargin;
    const double space = kArialAdvances[0] * pointsPerUnit;
    const auto available = [&](int line) {
        return std::max(1.0, width - (line == 1 ? paragraph.firstLineStart : paragraph.otherLinesStart));
    };
    int lines = 1;
    double used = -1; // nothing on the line yet, not even a space
    double word = 0;
    // Puts the word just read on the line, or on the next; false when it fits on no line.
    const auto place = [&]() {
        if (used >= 0 && used + space + word <= available(lines)) {
            used += space + word;
            return true;
        }
        if (used >= 0) {
            ++lines;
        }
        used = word;
        return word <= available(lines);
    };
    for (const QChar character : paragraph.text) {
        const char16_t code = character.unicode();
        if (code == u' ') {
            if (!place()) {
                return std::nullopt;
            }
            word = 0;
        } else if (code > u' ' && code <= u'~') {
            word += kArialAdvances[code - u' '] * pointsPerUnit;
        } else {
            return std::nullopt;
        }
    }
    if (!place()) {
        return std::nullopt;
    }
    return lines;
}

// The height the paragraphs take at the scale, in points.
double heightAt(const QList<FitParagraph>& paragraphs, double width, double scale)
{
    measured = true;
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

std::optional<double> boundedHeight(const QList<FitParagraph>& paragraphs, double width)
{
    double height = 0;
    for (const FitParagraph& paragraph : paragraphs) {
        if (!hasArialMetrics(paragraph.family)) {
            return std::nullopt;
        }
        const std::optional<int> lines = boundedLines(paragraph, width);
        if (!lines) {
            return std::nullopt;
        }
        height += *lines * paragraph.size * kArialLineHeight * kBoundMargin * paragraph.lineSpacing +
                  paragraph.spaceBefore + paragraph.spaceAfter;
    }
    return height;
}

double laidOutHeight(const QList<FitParagraph>& paragraphs, double width)
{
    return heightAt(paragraphs, width, 1.0);
}

bool fontsMeasured()
{
    return measured;
}

std::optional<Shrink> shrinkToFit(const QList<FitParagraph>& paragraphs, double width, double height)
{
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Most statements are a few short lines in a large box: they need neither fonts nor a layout.
    if (const std::optional<double> bound = boundedHeight(paragraphs, width); bound && *bound <= height) {
        return Shrink{};
    }
    if (!QCoreApplication::instance() || !QCoreApplication::instance()->inherits("QGuiApplication")) {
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
