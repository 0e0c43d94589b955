#pragma once

// The presentation program's object model, as far as Deckwright uses it. Slides and shapes are
// counted from 1 and text positions are 1-based. Every operation may throw AutomationError.
// Objects hold references into the running office; dropping the last pointer releases them.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace deckwright::om {

// A failed automation call; what() is the office's own description (UTF-8).
class AutomationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit AutomationError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// A reference that the next call needs. A missing one (an object the office did not hand out,
// or one that an earlier failed step left unset) fails the step with `missing` as the report's
// text instead of crashing the program. The pointer is handed back, so the object lives as long
// as the caller keeps it: the office's objects are made afresh on every call.
template <class T> std::shared_ptr<T> required(std::shared_ptr<T> object, const char* missing)
{
    if (!object) {
        throw AutomationError(QString::fromUtf8(missing));
    }
    return object;
}

// Shapes.AddChart's chart types, as far as a plan's charts go: a pie, clustered bars (drawn
// across), clustered columns (drawn up) and lines with markers.
enum class ChartType { Pie, Bar, Column, Line };

// What a chart shows, as its data sheet holds it: a header row (the categories' heading, then a
// name per series), then a row per category with its name and a value per series.
struct ChartContent
{
    ChartType type = ChartType::Column;
    // Shown above the chart; none when empty.
    QString title;
    QString categoryHeader;
    QStringList categories;
    QStringList seriesNames;
    // One list per series, a value per category.
    QList<QList<double>> values;
    // How the values read on the axis and in the sheet, as spreadsheets write number formats
    // ("General", "0.0", "#,##0", "0\"%\"", "\"$\"#,##0"). A pie's labels show each slice's share
    // of the whole in whole percent whatever this says.
    QString numberFormat = QStringLiteral("General");
};

class Application;
class Presentation;
class Slide;
class NotesPage;
class Shape;
class TextFrame;
class TextRange;
class Table;
class Cell;

// ppBulletUnnumbered, ppBulletNumbered.
enum class BulletType { Unnumbered = 1, Numbered = 2 };
// The numbers of a numbered bullet: ppBulletArabicParenRight "1)", ppBulletArabicPeriod "1.".
enum class BulletStyle { ArabicParenRight = 2, ArabicPeriod = 3 };

// ParagraphFormat.Alignment: ppAlignLeft, ppAlignCenter, ppAlignRight.
enum class ParagraphAlignment { Left = 1, Center = 2, Right = 3 };

// A shape's Left, Top, Width and Height: points from the slide's top left corner.
struct Rectangle
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double bottom() const { return top + height; }
    // The smallest rectangle holding both.
    Rectangle united(const Rectangle& other) const
    {
        const double right = std::max(left + width, other.left + other.width);
        const double lowest = std::max(bottom(), other.bottom());
        Rectangle both{std::min(left, other.left), std::min(top, other.top), 0, 0};
        both.width = right - both.left;
        both.height = lowest - both.top;
        return both;
    }
};

// A stretch of a shape's text. Its text reads with CR LF between paragraphs, and positions count
// in that text; writing into the one-character range at the text's length appends a new
// paragraph after the last paragraph break.
class TextRange
{
public:
    virtual ~TextRange() = default;
    virtual QString text() const = 0;
    // Replaces the range's text; CR LF (or a lone CR or LF) ends a paragraph.
    virtual void setText(const QString& text) = 0;
    // The sub-range of `length` characters from `start`; length -1 means the one character at
    // start, or no character when the text is empty.
    virtual std::shared_ptr<TextRange> characters(int start, int length = -1) = 0;
    virtual std::shared_ptr<TextFrame> parent() = 0;
    // ParagraphFormat.Bullet.Visible and .Type of the paragraph(s) at the range.
    virtual void setBulletVisible(bool visible) = 0;
    virtual void setBulletType(BulletType type) = 0;
    // Font.Size of the range, in points.
    virtual void setFontSize(float points) = 0;
    // ParagraphFormat.Alignment of the paragraph(s) at the range.
    virtual void setParagraphAlignment(ParagraphAlignment alignment) = 0;
    // ParagraphFormat.Bullet.Style: how a numbered bullet's numbers read.
    virtual void setBulletStyle(BulletStyle style) = 0;
    // Font.Bold and Font.Italic of the range.
    virtual void setFontBold(bool bold) = 0;
    virtual void setFontItalic(bool italic) = 0;
};

class TextFrame
{
public:
    virtual ~TextFrame() = default;
    virtual std::shared_ptr<TextRange> textRange() = 0;
    virtual std::shared_ptr<Shape> parent() = 0;
};

class Shape
{
public:
    virtual ~Shape() = default;
    virtual QString name() const = 0;
    virtual std::shared_ptr<TextFrame> textFrame() = 0;
    virtual std::shared_ptr<Slide> parent() = 0;
    // Left, Top, Width and Height together.
    virtual Rectangle rectangle() = 0;
    virtual void setRectangle(const Rectangle& rectangle) = 0;
    // HasTable and Table: the table a table shape holds; table() throws for any other shape.
    virtual bool hasTable() = 0;
    virtual std::shared_ptr<Table> table() = 0;
    // Duplicate: a copy of the shape, text and look included, added on top of the slide's
    // shapes; the copy is then moved where the caller wants it.
    virtual std::shared_ptr<Shape> duplicate() = 0;
};

// One cell of a table; its shape holds the cell's text frame.
class Cell
{
public:
    virtual ~Cell() = default;
    virtual std::shared_ptr<Shape> shape() = 0;
};

// A table on a slide: rows and columns counted from 1, the first row optionally the header.
class Table
{
public:
    virtual ~Table() = default;
    virtual int rowCount() = 0;
    virtual int columnCount() = 0;
    // Columns.Item(column).Width, in points.
    virtual void setColumnWidth(int column, double points) = 0;
    // Rows.Item(row).Height, in points: the least the row takes; text may make it taller.
    virtual void setRowHeight(int row, double points) = 0;
    // FirstRow: the first row is the table's header, marked and styled as such.
    virtual void setFirstRow(bool header) = 0;
    virtual std::shared_ptr<Cell> cell(int row, int column) = 0;
};

class Slide
{
public:
    virtual ~Slide() = default;
    // Shapes.Item by position (from 1) or by name.
    virtual std::shared_ptr<Shape> shape(int position) = 0;
    virtual std::shared_ptr<Shape> shape(const QString& name) = 0;
    // Makes this slide the window's current slide.
    virtual void select() = 0;
    // Shapes.AddTable: a new table of empty cells at the rectangle, on top of the other shapes.
    virtual std::shared_ptr<Shape> addTable(int rows, int columns, const Rectangle& rectangle) = 0;

    // Shapes.AddChart with its data sheet filled: a chart of the content at the rectangle, on
    // top of the other shapes, its series in the theme's accent colours. A program that cannot
    // make one fails the step.
    virtual std::shared_ptr<Shape> addChart(const ChartContent& content, const Rectangle& rectangle)
    {
        (void)content;
        (void)rectangle;
        throw AutomationError(QStringLiteral("This presentation program cannot add a chart."));
    }
    // Shapes.AddLine(BeginX, BeginY, EndX, EndY), in points: a line in the theme's first accent
    // colour.
    virtual std::shared_ptr<Shape> addLine(double beginX, double beginY, double endX, double endY)
    {
        (void)beginX, (void)beginY, (void)endX, (void)endY;
        throw AutomationError(QStringLiteral("This presentation program cannot add a line."));
    }
    // Shapes.AddShape(msoShapeOval, ...): an ellipse filled with the theme's first accent colour.
    virtual std::shared_ptr<Shape> addOval(const Rectangle& rectangle)
    {
        (void)rectangle;
        throw AutomationError(QStringLiteral("This presentation program cannot add an ellipse."));
    }
    // Shapes.AddTextbox(msoTextOrientationHorizontal, ...): an empty text box without fill or
    // line whose text wraps at its width, in the theme's text colour.
    virtual std::shared_ptr<Shape> addTextbox(const Rectangle& rectangle)
    {
        (void)rectangle;
        throw AutomationError(QStringLiteral("This presentation program cannot add a text box."));
    }
    // Shapes.Range(...).Group: the shapes, all of this slide, made one group shape.
    virtual std::shared_ptr<Shape> group(const QList<std::shared_ptr<Shape>>& shapes)
    {
        (void)shapes;
        throw AutomationError(QStringLiteral("This presentation program cannot group shapes."));
    }
    // NotesPage: the page the presenter reads while the slide is shown. Every slide has one;
    // a file that holds none yet gets it when it is first written to.
    virtual std::shared_ptr<NotesPage> notesPage() = 0;
    // Delete: the slides after it move up by one.
    virtual void remove() = 0;
    // MoveTo: puts the slide at `number` (from 1); the others close up around it.
    virtual void moveTo(int number) = 0;
};

class NotesPage
{
public:
    virtual ~NotesPage() = default;
    // Shapes.Placeholders' body: the shape that holds the speaker notes, whose text frame they
    // are written into. Its parent is the slide the page belongs to.
    virtual std::shared_ptr<Shape> bodyPlaceholder() = 0;
};

// One of SlideShowSettings.NamedSlideShows: a custom show, a name and the slides it shows, in
// order, by their numbers in the presentation at the time they are read.
struct NamedSlideShow
{
    QString name;
    std::vector<int> slides;

    bool operator==(const NamedSlideShow&) const = default;
};

class Presentation
{
public:
    virtual ~Presentation() = default;
    // Slides.Item, from 1.
    virtual std::shared_ptr<Slide> slide(int number) = 0;
    // Slides.Count.
    virtual int slideCount() const = 0;
    // SlideShowSettings.NamedSlideShows.Add: a custom show of these slides (numbers from 1) in
    // this order.
    virtual void addNamedSlideShow(const QString& name, const std::vector<int>& slides) = 0;
    virtual std::vector<NamedSlideShow> namedSlideShows() = 0;
};

class Application
{
public:
    virtual ~Application() = default;
    // The default property Name: how the running program names itself.
    virtual QString name() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Presentations.Open(fileName): the file opened for editing in a new window.
    virtual std::shared_ptr<Presentation> open(const QString& fileName) = 0;
    // Presentations.Open(fileName, Untitled:=True): a new, untitled presentation made from the
    // file, in a new window. No file lies behind it, so saving it asks the user where to.
    virtual std::shared_ptr<Presentation> openUntitled(const QString& fileName) = 0;
    // ActiveWindow.Selection.Unselect.
    virtual void unselectActiveWindowSelection() = 0;
    // Quit: ends the program. Only for a program that create() started and that holds nothing
    // of the user's.
    virtual void quit() = 0;
};

// How an application is reached: created (started when not running) or attached to (only
// when one runs). Each implementation names one presentation program.
class Automation
{
public:
    virtual ~Automation() = default;
    virtual std::shared_ptr<Application> create() = 0;
    virtual std::shared_ptr<Application> attach() = 0;
    // Whether create() could start the program at all, found without starting it.
    virtual bool isInstalled() const = 0;
    // Whether the program runs for this user at all, also where attach() does not reach it (an
    // office the user started the ordinary way, say); create() would then run inside it. Found
    // without connecting to anything and without starting anything.
    virtual bool isRunningForUser() const = 0;
    // The program's name in messages to the user, e.g. "LibreOffice Impress".
    virtual QString displayName() const = 0;
    // The name a running copy of the program answers with (Application::name()); whatever
    // answers with another name is not this program.
    virtual QString runningName() const = 0;
    // Whether the last create() started the program, rather than reaching one that ran already.
    virtual bool startedByLastCreate() const = 0;
};

// The whole text of a shape, as every step that writes into one reaches it.
inline std::shared_ptr<TextRange> textOf(const std::shared_ptr<Shape>& shape)
{
    const std::shared_ptr<TextFrame> frame = required(shape->textFrame(), "The shape has no text frame.");
    return required(frame->textRange(), "The shape has no text.");
}

} // namespace deckwright::om
