#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace deckwright::pptx {

// One paragraph as it is laid out in a shape; lengths in points.
struct FitParagraph
{
    QString text;
    double size = 18;
    QString family;
    bool bold = false;
    // Where the first line and the following lines start, from the text area's left edge.
    double firstLineStart = 0;
    double otherLinesStart = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    // Proportional line spacing, 1 for single.
    double lineSpacing = 1;
};

// The shrink written into <a:normAutofit>, in thousandths of a percent as the file holds it.
struct Shrink
{
    int fontScale = 100000;

    bool shrinks() const { return fontScale < 100000; }
};

// The largest whole-percent font scale at which the paragraphs fit in a text area of the given
// size, laid out with Qt's text layout in the named fonts; no shrink when they fit as they are.
// Font sizes and paragraph spacing shrink together, as in the office. Text that fits by
// boundedHeight is not laid out at all, so it needs no fonts. Otherwise, without a
// QGuiApplication no font can be measured: the answer is then empty.
std::optional<Shrink> shrinkToFit(const QList<FitParagraph>& paragraphs, double width, double height);

// The most height the paragraphs can take in a text area of the given width, in points, known
// without fonts: for text in Arial's metrics (Arial or Liberation Sans), printable ASCII without
// tabs, whose words each fit on a line. Empty when no such bound is known.
std::optional<double> boundedHeight(const QList<FitParagraph>& paragraphs, double width);

// The height the paragraphs take when laid out in their fonts at full size, in points. Needs a
// QGuiApplication.
double laidOutHeight(const QList<FitParagraph>& paragraphs, double width);

// Whether this run has laid out text in fonts, which makes Qt and fontconfig read the
// machine's font configuration.
bool fontsMeasured();

} // namespace deckwright::pptx
