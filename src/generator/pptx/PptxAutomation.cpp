/*
 * Implements the office automation object model (om::) directly on a PptxPackage, so a deck can be
 * filled from a .pptx template without running an office. Every object is a light handle holding
 * the shared package plus a slide number, a shape position and, for table cells, a row and column.
 * Each call looks its data up in the package afresh, so separate handles for one shape see the
 * same text. Text edits go through a TextBody and then mark the changed text in the package.
 * PptxAutomation hands out one Application, which keeps the last opened package until
 * savePresentation writes it.
 */
#include "generator/pptx/PptxAutomation.h"

#include "generator/pptx/PptxPackage.h"
#include "plan/PlanSections.h"

#include <QFile>
#include <algorithm>

namespace deckwright {
namespace {

using pptx::PptxPackage;
using pptx::TextBody;

// The name returned as the application's name, the display name and the running name.
const QString kName = QStringLiteral("Deckwright");

class Shape;
class Slide;

// A shape's text frame and its whole text. The text lives in the package, so every object made
// for the same shape sees the same text, as with an office.
class TextFrame : public om::TextFrame, public std::enable_shared_from_this<TextFrame>
{
public:
    // A cell's text frame names its row and column; a shape's has none (0).
    // A cell's text frame names its row and column; a shape's has none (0). Position 0 is the
    // body placeholder of the slide's notes page.
    TextFrame(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Shape> shape, int slide, int position,
              int row = 0, int column = 0)
        : m_package(std::move(package)), m_shape(std::move(shape)), m_slide(slide), m_position(position),
          m_row(row), m_column(column)
    {
    }

    std::shared_ptr<om::TextRange> textRange() override;
    std::shared_ptr<om::Shape> parent() override { return m_shape; }

    // Position 0 selects the notes text. Otherwise a row above 0 selects a cell of the table at
    // this position, and row 0 the shape's own text. That text pointer is used as it is, because
    // Shape::textFrame makes a frame only after finding the text.
    TextBody& body()
    {
        if (m_position == 0) {
            return m_package->notesText(m_slide);
        }
        return m_row > 0 ? m_package->table(m_slide, m_position)->cell(m_row, m_column)
                         : *m_package->text(m_slide, m_position);
    }
    // A table is written whole with its slide, so its cells need no mark.
    void changed()
    {
        // Marks what the package must rewrite: the notes text for position 0, the shape's text for
        // row 0.
        if (m_position == 0) {
            m_package->notesTextChanged(m_slide);
        } else if (m_row == 0) {
            m_package->textChanged(m_slide, m_position);
        }
    }

private:
    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Shape> m_shape;
    int m_slide;
    // 0 for the notes body, otherwise the shape's 1-based position on its slide.
    int m_position;
    int m_row;
    int m_column;
};

// The whole text of a frame, whatever it becomes, or a span of it fixed when the range was
// taken; a span that was written keeps covering what was written.
class TextRange : public om::TextRange
{
public:
    // A whole range stores no bounds; span() takes them from the current text on every call.
    explicit TextRange(std::shared_ptr<TextFrame> frame) : m_frame(std::move(frame)), m_whole(true) {}
    // A fixed span, in the units TextBody counts.
    TextRange(std::shared_ptr<TextFrame> frame, int begin, int end)
        : m_frame(std::move(frame)), m_begin(begin), m_end(end)
    {
    }

    QString text() const override
    {
        const auto [begin, end] = span();
        return m_frame->body().textOf(begin, end);
    }

    void setText(const QString& text) override
    {
        // The span is taken once, before writing. Afterwards a fixed span moves to begin and the
        // end that replace returns, so later calls act on the new text rather than the old bounds.
        const auto [begin, end] = span();
        const int written = m_frame->body().replace(begin, end, text);
        m_frame->changed();
        if (!m_whole) {
            m_begin = begin;
            m_end = written;
        }
    }

    // Positions count in the shape's whole text, the only range the text placement takes
    // characters of; a part of a part is refused rather than guessed.
    std::shared_ptr<om::TextRange> characters(int start, int length) override
    {
        if (!m_whole) {
            throw om::AutomationError(QStringLiteral("Characters are taken from a shape's whole text only."));
        }
        // body().span turns start and length into unit bounds within the whole text; the new range
        // shares this frame.
        const auto [from, to] = m_frame->body().span(start, length);
        return std::make_shared<TextRange>(m_frame, from, to);
    }

    std::shared_ptr<om::TextFrame> parent() override { return m_frame; }

    void setBulletVisible(bool visible) override
    {
        // Each formatting setter follows one pattern: compute the span now, apply the change to
        // the body, then mark the frame changed so its part is rewritten.
        const auto [begin, end] = span();
        m_frame->body().setBulletVisible(begin, end, visible);
        m_frame->changed();
    }

    void setBulletType(om::BulletType type) override
    {
        const auto [begin, end] = span();
        m_frame->body().setBulletType(begin, end, type);
        m_frame->changed();
    }

    void setFontSize(float points) override
    {
        // Example: 0.5 or 4001 points throws before the body is touched; 1 and 4000 pass.
        if (points < 1 || points > 4000) {
            throw om::AutomationError(QStringLiteral("The font size %1 is out of range.").arg(points));
        }
        const auto [begin, end] = span();
        m_frame->body().setFontSize(begin, end, points);
        m_frame->changed();
    }

    void setParagraphAlignment(om::ParagraphAlignment alignment) override
    {
        const auto [begin, end] = span();
        m_frame->body().setAlignment(begin, end, alignment);
        m_frame->changed();
    }

    void setBulletStyle(om::BulletStyle style) override
    {
        const auto [begin, end] = span();
        m_frame->body().setBulletStyle(begin, end, style);
        m_frame->changed();
    }

    void setFontBold(bool bold) override
    {
        const auto [begin, end] = span();
        m_frame->body().setFontBold(begin, end, bold);
        m_frame->changed();
    }

    void setFontItalic(bool italic) override
    {
        const auto [begin, end] = span();
        m_frame->body().setFontItalic(begin, end, italic);
        m_frame->changed();
    }

private:
    std::pair<int, int> span() const
    {
        // Other handles may have shortened the text, so the stored bounds are clamped to it. With
        // bounds 5..12 and 8 units the span is 5..8; with 3 units it is 3..3. A whole range is
        // always 0..units.
        const int units = m_frame->body().unitCount();
        if (m_whole) {
            return {0, units};
        }
        const int begin = std::min(m_begin, units);
        return {begin, std::clamp(m_end, begin, units)};
    }

    std::shared_ptr<TextFrame> m_frame;
    bool m_whole = false;
    int m_begin = 0;
    int m_end = 0;
};

std::shared_ptr<om::TextRange> TextFrame::textRange()
{
    // shared_from_this needs the frame to be owned by a shared_ptr; each TextFrame in this file is
    // made with make_shared.
    return std::make_shared<TextRange>(shared_from_this());
}

class Shape : public om::Shape, public std::enable_shared_from_this<Shape>
{
public:
    Shape(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Slide> slide, int number, int position)
        : m_package(std::move(package)), m_slide(std::move(slide)), m_number(number), m_position(position)
    {
    }

    QString name() const override { return m_package->shapeName(m_number, m_position); }

    std::shared_ptr<om::TextFrame> textFrame() override
    {
        // A shape without text is refused here, by name and slide, instead of yielding a frame
        // that has no body.
        if (!m_package->text(m_number, m_position)) {
            throw om::AutomationError(
                QStringLiteral("The shape %1 on slide %2 holds no text.").arg(name()).arg(m_number));
        }
        return std::make_shared<TextFrame>(m_package, shared_from_this(), m_number, m_position);
    }

    std::shared_ptr<om::Slide> parent() override { return m_slide; }
    int slideNumber() const { return m_number; }
    int position() const { return m_position; }
    om::Rectangle rectangle() override { return m_package->rectangle(m_number, m_position); }
    void setRectangle(const om::Rectangle& rectangle) override
    {
        m_package->setRectangle(m_number, m_position, rectangle);
    }
    bool hasTable() override { return m_package->table(m_number, m_position) != nullptr; }
    std::shared_ptr<om::Table> table() override;
    std::shared_ptr<om::Shape> duplicate() override
    {
        // The package copies the shape and returns the copy's position; the new handle points
        // there on the same slide.
        return std::make_shared<Shape>(m_package, m_slide, m_number,
                                       m_package->duplicate(m_number, m_position));
    }

private:
    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Slide> m_slide;
    int m_number;
    int m_position;
};

// A cell's shape: only its text frame is of use; it has no place of its own on the slide.
class CellShape : public om::Shape, public std::enable_shared_from_this<CellShape>
{
public:
    // The position is the table shape's; row and column count from 1 and have already passed
    // Table::cell's check.
    CellShape(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Slide> slide, int number,
              int position, int row, int column)
        : m_package(std::move(package)), m_slide(std::move(slide)), m_number(number), m_position(position),
          m_row(row), m_column(column)
    {
    }

    // A cell has no name of its own.
    QString name() const override { return QString(); }
    std::shared_ptr<om::TextFrame> textFrame() override
    {
        return std::make_shared<TextFrame>(m_package, shared_from_this(), m_number, m_position, m_row,
                                           m_column);
    }
    std::shared_ptr<om::Slide> parent() override { return m_slide; }
    om::Rectangle rectangle() override
    {
        throw om::AutomationError(QStringLiteral("A cell has no place of its own."));
    }
    void setRectangle(const om::Rectangle&) override
    {
        throw om::AutomationError(QStringLiteral("A cell is placed by its table."));
    }
    bool hasTable() override { return false; }
    std::shared_ptr<om::Table> table() override
    {
        throw om::AutomationError(QStringLiteral("A cell holds no table."));
    }
    std::shared_ptr<om::Shape> duplicate() override
    {
        throw om::AutomationError(QStringLiteral("A cell is not copied."));
    }

private:
    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Slide> m_slide;
    int m_number;
    int m_position;
    int m_row;
    int m_column;
};

// The notes placeholder of a slide's notes page; its text lives in the notes slide, which the
// package makes when the slide has none.
class NotesBody : public om::Shape, public std::enable_shared_from_this<NotesBody>
{
public:
    NotesBody(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Slide> slide, int number)
        : m_package(std::move(package)), m_slide(std::move(slide)), m_number(number)
    {
    }

    QString name() const override { return QStringLiteral("Notes Placeholder"); }
    std::shared_ptr<om::TextFrame> textFrame() override
    {
        // Called for its effect: the notes text is made now, so the frame's later reads and writes
        // find it. The returned body is not kept.
        m_package->notesText(m_number);
        // Position 0 is how TextFrame knows to use the notes text.
        return std::make_shared<TextFrame>(m_package, shared_from_this(), m_number, 0);
    }
    std::shared_ptr<om::Slide> parent() override { return m_slide; }
    om::Rectangle rectangle() override
    {
        throw om::AutomationError(QStringLiteral("The notes placeholder is placed by the notes master."));
    }
    void setRectangle(const om::Rectangle&) override
    {
        throw om::AutomationError(QStringLiteral("The notes placeholder is placed by the notes master."));
    }
    bool hasTable() override { return false; }
    std::shared_ptr<om::Table> table() override
    {
        throw om::AutomationError(QStringLiteral("The notes hold no table."));
    }
    std::shared_ptr<om::Shape> duplicate() override
    {
        throw om::AutomationError(QStringLiteral("The notes placeholder is not copied."));
    }

private:
    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Slide> m_slide;
    int m_number;
};

class NotesPage : public om::NotesPage
{
public:
    NotesPage(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Slide> slide, int number)
        : m_package(std::move(package)), m_slide(std::move(slide)), m_number(number)
    {
    }
    std::shared_ptr<om::Shape> bodyPlaceholder() override
    {
        // Each call makes a new handle; all of them reach the same notes text through the package.
        return std::make_shared<NotesBody>(m_package, m_slide, m_number);
    }

private:
    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Slide> m_slide;
    int m_number;
};

class Cell : public om::Cell
{
public:
    explicit Cell(std::shared_ptr<om::Shape> shape) : m_shape(std::move(shape)) {}
    std::shared_ptr<om::Shape> shape() override { return m_shape; }

private:
    std::shared_ptr<om::Shape> m_shape;
};

class Table : public om::Table
{
public:
    Table(std::shared_ptr<PptxPackage> package, std::shared_ptr<om::Slide> slide, int number, int position)
        : m_package(std::move(package)), m_slide(std::move(slide)), m_number(number), m_position(position)
    {
    }

    // Sizes are read from the package on every call, never cached in the handle.
    int rowCount() override { return data().rows; }
    int columnCount() override { return data().columns; }
    void setColumnWidth(int column, double points) override
    {
        // !(points > 0) also refuses NaN, which points <= 0 would let through. Column 0, column
        // columns + 1 and 0 points all throw.
        if (column < 1 || column > data().columns || !(points > 0)) {
            throw om::AutomationError(
                QStringLiteral("Column %1 cannot be %2 points wide.").arg(column).arg(points));
        }
        // Callers count columns from 1; widths counts from 0.
        data().widths[size_t(column - 1)] = points;
    }
    void setRowHeight(int row, double points) override
    {
        if (row < 1 || row > data().rows || !(points > 0)) {
            throw om::AutomationError(
                QStringLiteral("Row %1 cannot be %2 points high.").arg(row).arg(points));
        }
        // Rows likewise count from 1 for callers and from 0 in heights.
        data().heights[size_t(row - 1)] = points;
    }
    void setFirstRow(bool header) override { data().firstRow = header; }
    std::shared_ptr<om::Cell> cell(int row, int column) override
    {
        data().cell(row, column); // fails outside the table
        return std::make_shared<Cell>(
            std::make_shared<CellShape>(m_package, m_slide, m_number, m_position, row, column));
    }

private:
    // Fetched on each call. Shape::table makes a Table only after checking that the package has a
    // table at this position.
    pptx::TableData& data() { return *m_package->table(m_number, m_position); }

    std::shared_ptr<PptxPackage> m_package;
    std::shared_ptr<om::Slide> m_slide;
    int m_number;
    int m_position;
};

std::shared_ptr<om::Table> Shape::table()
{
    if (!m_package->table(m_number, m_position)) {
        throw om::AutomationError(
            QStringLiteral("The shape %1 on slide %2 holds no table.").arg(name()).arg(m_number));
    }
    return std::make_shared<Table>(m_package, m_slide, m_number, m_position);
}

class Slide : public om::Slide, public std::enable_shared_from_this<Slide>
{
public:
    Slide(std::shared_ptr<PptxPackage> package, int number) : m_package(std::move(package)), m_number(number)
    {
    }

    std::shared_ptr<om::Shape> shape(int position) override
    {
        // Positions run from 1 to the count, and the error states the count, e.g. shape 9 asked of
        // a slide with 7.
        const int count = m_package->shapeCount(m_number);
        if (position < 1 || position > count) {
            throw om::AutomationError(QStringLiteral("Slide %1 has no shape %2; it has %3.")
                                          .arg(m_number)
                                          .arg(position)
                                          .arg(count));
        }
        return std::make_shared<Shape>(m_package, shared_from_this(), m_number, position);
    }

    std::shared_ptr<om::Shape> shape(const QString& name) override
    {
        // shapePosition gives 0 when no shape has the name, which becomes an error here.
        const int position = m_package->shapePosition(m_number, name);
        if (position == 0) {
            throw om::AutomationError(
                QStringLiteral("Slide %1 has no shape named \"%2\".").arg(m_number).arg(name));
        }
        return std::make_shared<Shape>(m_package, shared_from_this(), m_number, position);
    }

    // There is no window whose current slide could change.
    void select() override {}

    std::shared_ptr<om::Shape> addTable(int rows, int columns, const om::Rectangle& rectangle) override
    {
        // addTable returns the new shape's position, which the handle then uses.
        const int position = m_package->addTable(m_number, rows, columns, rectangle);
        return std::make_shared<Shape>(m_package, shared_from_this(), m_number, position);
    }

    std::shared_ptr<om::Shape> addChart(const om::ChartContent& content,
                                        const om::Rectangle& rectangle) override
    {
        return added(m_package->addChart(m_number, content, rectangle));
    }
    std::shared_ptr<om::Shape> addLine(double beginX, double beginY, double endX, double endY) override
    {
        return added(m_package->addLine(m_number, beginX, beginY, endX, endY));
    }
    std::shared_ptr<om::Shape> addOval(const om::Rectangle& rectangle) override
    {
        return added(m_package->addOval(m_number, rectangle));
    }
    std::shared_ptr<om::Shape> addTextbox(const om::Rectangle& rectangle) override
    {
        return added(m_package->addTextbox(m_number, rectangle));
    }
    std::shared_ptr<om::Shape> group(const QList<std::shared_ptr<om::Shape>>& shapes) override
    {
        // Only this file's Shape handles can be grouped. Cells, notes placeholders and shapes of
        // other slides fail the cast or the slide test, and the call throws before the package is
        // changed.
        std::vector<int> positions;
        for (const std::shared_ptr<om::Shape>& shape : shapes) {
            const auto* own = dynamic_cast<const Shape*>(shape.get());
            if (!own || own->slideNumber() != m_number) {
                throw om::AutomationError(
                    QStringLiteral("Only shapes of slide %1 can be grouped there.").arg(m_number));
            }
            positions.push_back(own->position());
        }
        // The group is a new shape, and the package returns its position.
        return added(m_package->group(m_number, positions));
    }

    std::shared_ptr<om::NotesPage> notesPage() override
    {
        return std::make_shared<NotesPage>(m_package, shared_from_this(), m_number);
    }

    // A deck of fewer slides is made by an office (DeckCommand sends such decks there).
    void remove() override
    {
        throw om::AutomationError(
            QStringLiteral("Slides are not deleted from a .pptx file without an office."));
    }
    void moveTo(int) override
    {
        throw om::AutomationError(QStringLiteral("Slides are not moved in a .pptx file without an office."));
    }

private:
    std::shared_ptr<om::Shape> added(int position)
    {
        return std::make_shared<Shape>(m_package, shared_from_this(), m_number, position);
    }

    std::shared_ptr<PptxPackage> m_package;
    int m_number;
};

class Presentation : public om::Presentation
{
public:
    explicit Presentation(std::shared_ptr<PptxPackage> package) : m_package(std::move(package)) {}

    std::shared_ptr<om::Slide> slide(int number) override
    {
        // Slides are numbered from 1 to slideCount.
        if (number < 1 || number > m_package->slideCount()) {
            throw om::AutomationError(QStringLiteral("The presentation has no slide %1; it has %2.")
                                          .arg(number)
                                          .arg(m_package->slideCount()));
        }
        return std::make_shared<Slide>(m_package, number);
    }

    int slideCount() const override { return m_package->slideCount(); }

    void addNamedSlideShow(const QString& name, const std::vector<int>& slides) override
    {
        m_package->addCustomShow(name, slides);
    }

    std::vector<om::NamedSlideShow> namedSlideShows() override
    {
        std::vector<om::NamedSlideShow> shows;
        // The custom shows are copied into the object model's type, so later changes to the
        // package do not reach the returned vector.
        for (const auto& [name, slides] : m_package->customShows()) {
            shows.push_back({name, slides});
        }
        return shows;
    }

private:
    std::shared_ptr<PptxPackage> m_package;
};

std::shared_ptr<PptxPackage> readPackage(const QString& fileName)
{
    // The file is opened only to test that it can be read and to report QFile's reason when it
    // cannot. It closes on return, and PptxPackage then reads it by name.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw om::AutomationError(
            QStringLiteral("%1 cannot be opened: %2").arg(fileName, file.errorString()));
    }
    return std::make_shared<PptxPackage>(fileName);
}

} // namespace

// Keeps the presentation it opened last, as an office keeps its open documents after the
// generator has let go of them.
class PptxAutomation::Application : public om::Application
{
public:
    QString name() const override { return kName; }
    void setVisible(bool) override {}
    std::shared_ptr<om::Presentation> open(const QString& fileName) override
    {
        // Opening replaces the kept package; presentations handed out earlier keep their own
        // pointer to the old one.
        m_package = readPackage(fileName);
        return std::make_shared<Presentation>(m_package);
    }
    // Untitled or not makes no difference: the file is only written by savePresentation().
    std::shared_ptr<om::Presentation> openUntitled(const QString& fileName) override
    {
        return open(fileName);
    }
    void unselectActiveWindowSelection() override {}
    void quit() override {}

    // The package that savePresentation writes; throws if nothing has been opened.
    PptxPackage& package()
    {
        if (!m_package) {
            throw om::AutomationError(QStringLiteral("No presentation is open."));
        }
        return *m_package;
    }

private:
    std::shared_ptr<PptxPackage> m_package;
};

// One Application per PptxAutomation. create and attach both return it, so the presentation opened
// through either is the one saved.
PptxAutomation::PptxAutomation() : m_application(std::make_shared<Application>()) {}

PptxAutomation::~PptxAutomation() = default;

std::shared_ptr<om::Application> PptxAutomation::create()
{
    return m_application;
}

std::shared_ptr<om::Application> PptxAutomation::attach()
{
    return m_application;
}

QString PptxAutomation::displayName() const
{
    return kName;
}

QString PptxAutomation::runningName() const
{
    return kName;
}

void PptxAutomation::savePresentation(const QString& fileName)
{
    // Writes the last opened package to fileName; throws when none was opened.
    m_application->package().saveAs(fileName);
}

bool PptxAutomation::canFill(const QString& templatePath, QString* why)
{
    // The comparison ignores case: "Deck.PPTX" passes.
    if (!templatePath.endsWith(QStringLiteral(".pptx"), Qt::CaseInsensitive)) {
        *why = QStringLiteral("%1 is not a .pptx file").arg(templatePath);
        return false;
    }
    try {
        // Any AutomationError from here on, readPackage's included, becomes the refusal in the
        // catch below, prefixed with the template's path.
        const std::shared_ptr<PptxPackage> package = readPackage(templatePath);
        const auto needsText = [&](int slide, int position, const QString& shape) {
            // A missing name gives position 0 from shapePosition, which fails position < 1, so a
            // missing shape and a shape without text are refused alike.
            if (position < 1 || position > package->shapeCount(slide) || !package->text(slide, position)) {
                throw om::AutomationError(
                    QStringLiteral("slide %1 has no text shape %2").arg(slide).arg(shape));
            }
        };
        // Slide 1 needs text in its first two shapes, taken by position.
        needsText(1, 1, QStringLiteral("1"));
        needsText(1, 2, QStringLiteral("2"));
        // Each plan section needs its named shape, on its slide, to hold text; the label quotes
        // the name, while positional shapes stay unquoted.
        for (const PlanSection& section : PlanSections::all()) {
            needsText(section.slide, package->shapePosition(section.slide, section.shapeName),
                      QLatin1Char('"') + section.shapeName + QLatin1Char('"'));
        }
    } catch (const om::AutomationError& error) {
        *why = QStringLiteral("%1: %2").arg(templatePath, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

} // namespace deckwright
