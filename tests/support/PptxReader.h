#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace deckwright::test {

// A paragraph of a shape as a saved Office Open XML presentation holds it.
struct SavedParagraph
{
    QString text;
    // "none" for an explicit no-bullet, the character of a character bullet, the type of an
    // automatic number ("arabicPeriod"), or empty when the paragraph says nothing and inherits.
    QString bullet;
    // The algn of its properties ("l", "ctr", "r"), empty when it names none.
    QString alignment;
    QStringList runs; // the text of each run
    QList<int> sizes; // hundredths of a point, one per run, 0 where a run names none
    // Per run: "b" for bold, "i" for italic, "bi" for both, "" for neither.
    QStringList looks;
};

// The paragraphs of the shape named `shapeName` on slide `slide` of the .pptx file, read with
// unzip. Throws std::runtime_error when the slide or shape is not there.
QList<SavedParagraph> savedParagraphs(const QString& pptxPath, int slide, const QString& shapeName);

// The shrink the shape's text is shown with: <a:normAutofit>'s fontScale in thousandths of a
// percent, 100000 when it names none, 0 when the shape's text is not shrunk on overflow at all.
int savedFontScale(const QString& pptxPath, int slide, const QString& shapeName);

// A shape's place on its slide, in points.
struct SavedRectangle
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// A table of a slide as the file holds it.
struct SavedTable
{
    bool firstRow = false;
    int gridColumns = 0;
    QList<QStringList> rows;    // each cell's text, its paragraphs joined by LF
    QList<QStringList> aligned; // each cell's first paragraph's algn, empty where it names none
    SavedRectangle rectangle;
};

// The tables of slide `slide`, in the order of its shape tree.
QList<SavedTable> savedTables(const QString& pptxPath, int slide);
// The rectangle of the shape named `shapeName`; throws std::runtime_error when it has none.
SavedRectangle savedRectangle(const QString& pptxPath, int slide, const QString& shapeName);
// The XML of the chart part slide `slide` points at (its first), empty when it points at none.
QString savedChartPart(const QString& pptxPath, int slide);
// The XML of the notes slide of slide `slide`, empty when it has none.
QString savedNotesPart(const QString& pptxPath, int slide);
// The cached texts or numbers under a chart part's first `element` ("c:cat", "c:val"), in order.
QStringList cachedChartValues(const QString& chartXml, const QString& element);
// Replaces every match of `pattern` (a regular expression; \\1 in `to` names its first group)
// in the part `part` of the .pptx file, rewriting the file through libzip; an empty pattern puts
// `to` in the part's place, adding it when it is not there. False when the part is not there or
// nothing matched.
bool replaceInPart(const QString& pptxPath, const QString& part, const QString& pattern, const QString& to);

} // namespace deckwright::test
