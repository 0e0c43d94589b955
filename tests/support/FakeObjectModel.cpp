/*
 * Models a presentation program's object model in memory for tests. FakeAutomation hands out one
 * FakeApplication, which opens FakePresentations built from a deck template of slides and named
 * shapes; shapes may own a text frame, a table, chart data or group members. All objects share one
 * FakeOffice. Most operations call FakeOffice::record first, which logs the call and may throw a
 * planned AutomationError before the operation takes any effect. Slides and shapes hold their
 * parents only weakly and are reached by 1-based positions, and presentations renumber their
 * slides after removals and moves through callbacks they install on each slide. Setup and
 * inspection helpers such as addShape, rename, fakeShape and texts log nothing, so tests can build
 * and check state without changing call counts.
 */
#include "support/FakeObjectModel.h"

#include "plan/PlanSections.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace deckwright::fake {
namespace {

// Control characters made visible, so that call logs compare and print readably.
QString visible(const QString& text)
{
    // Example: a tab followed by a newline becomes backslash, t, backslash, n, so a logged setText
    // argument stays on one line.
    QString shown = text;
    shown.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return shown;
}

} // namespace

// ---- FakeOffice ----

void FakeOffice::record(const QString& object, const QString& operation, const QString& argument)
{
    // The call is logged before any planned failure is checked, so a call that fails still appears
    // in operations() and count(), marked failed.
    m_calls.append(FakeCall{object, operation, argument, false});
    std::optional<QString> failure;
    // Each call advances every matching plan, not only the first one to fire, so several plans
    // count the same calls side by side. When more than one fires at once, value_or keeps the
    // description of the earliest-added plan. A plan with an empty operation matches any
    // operation.
    for (qsizetype i = 0; i < m_failures.size();) {
        PlannedFailure& planned = m_failures[i];
        if (!planned.operation.isEmpty() && planned.operation != operation) {
            ++i;
            continue;
        }
        // -1 marks a plan that fails every matching call and is never removed.
        if (planned.remaining == -1) {
            failure = failure.value_or(planned.description);
            ++i;
        } else if (planned.remaining == 0) {
            // A counted plan fires once, when its countdown has reached zero, and is then dropped,
            // so the next matching call succeeds again.
            failure = failure.value_or(planned.description);
            m_failures.removeAt(i);
        } else {
            --planned.remaining;
            ++i;
        }
    }
    if (failure) {
        m_calls.last().failed = true;
        throw om::AutomationError(*failure);
    }
}

// Renders the log as operation(argument) entries, e.g. Slide.shape(2). The object name is left
// out, so calls on different objects with the same operation and argument read alike.
QStringList FakeOffice::operations() const
{
    QStringList result;
    for (const FakeCall& call : m_calls) {
        result.append(call.operation + QLatin1Char('(') + call.argument + QLatin1Char(')'));
    }
    return result;
}

// Failed calls are counted too, since record logs a call before it throws.
int FakeOffice::count(const QString& operation) const
{
    int n = 0;
    for (const FakeCall& call : m_calls) {
        n += call.operation == operation ? 1 : 0;
    }
    return n;
}

// occurrence is 1-based among calls of this operation made after the plan is added. For example,
// failOn with occurrence 3 stores a countdown of 2: the first two matching calls take it to 0, and
// the third throws and removes the plan. A zero or negative occurrence makes every later call of
// the operation fail.
void FakeOffice::failOn(const QString& operation, int occurrence, const QString& description)
{
    m_failures.append(PlannedFailure{operation, occurrence <= 0 ? -1 : occurrence - 1, description});
}

// Like failOn, but it counts every recorded call whatever its operation, from the moment the plan
// is added; number 1 fails the very next call.
void FakeOffice::failOnCall(int number, const QString& description)
{
    m_failures.append(PlannedFailure{QString(), number <= 0 ? -1 : number - 1, description});
}

// Also drops the every-call plans, which otherwise never end.
void FakeOffice::clearFailures()
{
    m_failures.clear();
}

// ---- FakeTextFrame, FakeTextRange ----

FakeTextFrame::FakeTextFrame(std::shared_ptr<FakeOffice> office, const std::weak_ptr<FakeShape>& shape,
                             QString shapeName, const QString& text)
    : m_office(std::move(office)), m_shape(shape), m_shapeName(std::move(shapeName)), m_body(text)
{
}

// Each call returns a new whole-text range. shared_from_this needs the frame to be owned by a
// shared_ptr, which giveTextFrame ensures.
std::shared_ptr<om::TextRange> FakeTextFrame::textRange()
{
    m_office->record(m_shapeName, QStringLiteral("TextFrame.textRange"));
    return std::make_shared<FakeTextRange>(shared_from_this());
}

// The shape owns the frame, so the frame holds the shape only weakly to avoid a cycle. Once the
// shape is destroyed, this throws an AutomationError.
std::shared_ptr<om::Shape> FakeTextFrame::parent()
{
    m_office->record(m_shapeName, QStringLiteral("TextFrame.parent"));
    auto shape = m_shape.lock();
    if (!shape) {
        throw om::AutomationError(QStringLiteral("The shape no longer exists."));
    }
    return shape;
}

// A whole-text range has no fixed bounds: it always spans the frame's current body, however much
// that body grows or shrinks.
FakeTextRange::FakeTextRange(std::shared_ptr<FakeTextFrame> frame) : m_frame(std::move(frame)), m_whole(true)
{
}

// A sub-range stores begin and end in the body's units. Other edits to the body do not adjust
// them.
FakeTextRange::FakeTextRange(std::shared_ptr<FakeTextFrame> frame, int begin, int end)
    : m_frame(std::move(frame)), m_begin(begin), m_end(end)
{
}

std::pair<int, int> FakeTextRange::currentSpan() const
{
    const int units = m_frame->body().unitCount();
    if (m_whole) {
        return {0, units};
    }
    const int begin = std::min(m_begin, units);
    return {begin, std::clamp(m_end, begin, units)};
}

// Logs under the frame's current shape name, which rename keeps up to date.
void FakeTextRange::record(const QString& operation, const QString& argument) const
{
    m_frame->office().record(m_frame->shapeName(), operation, argument);
}

QString FakeTextRange::text() const
{
    record(QStringLiteral("TextRange.text"));
    const auto [begin, end] = currentSpan();
    return m_frame->body().textOf(begin, end);
}

void FakeTextRange::setText(const QString& text)
{
    record(QStringLiteral("TextRange.setText"), visible(text));
    const auto [begin, end] = currentSpan();
    const int insertedEnd = m_frame->body().replace(begin, end, text);
    // Afterwards a sub-range covers exactly the inserted text, from its old begin to the end that
    // replace reports, so a second setText replaces the first one's result. A whole range needs no
    // update.
    if (!m_whole) {
        m_begin = begin;
        m_end = insertedEnd;
    }
}

// Only a whole-text range may be split. On a sub-range this throws logic_error, which marks a
// mistake in the test rather than an automation failure. The returned sub-range is fixed to the
// span that body().span computes at this moment.
std::shared_ptr<om::TextRange> FakeTextRange::characters(int start, int length)
{
    record(QStringLiteral("TextRange.characters"), QStringLiteral("%1, %2").arg(start).arg(length));
    if (!m_whole) {
        throw std::logic_error("FakeTextRange: characters() is modelled on a shape's whole text only");
    }
    const auto [begin, end] = m_frame->body().span(start, length);
    return std::make_shared<FakeTextRange>(m_frame, begin, end);
}

std::shared_ptr<om::TextFrame> FakeTextRange::parent()
{
    record(QStringLiteral("TextRange.parent"));
    return m_frame;
}

// The formatting setters below share one pattern. Each logs its value (booleans as true or false,
// enums as their integer), then applies it to the span as it stands at call time.
void FakeTextRange::setBulletVisible(bool visible)
{
    record(QStringLiteral("TextRange.setBulletVisible"),
           visible ? QStringLiteral("true") : QStringLiteral("false"));
    const auto [begin, end] = currentSpan();
    m_frame->body().setBulletVisible(begin, end, visible);
}

void FakeTextRange::setBulletType(om::BulletType type)
{
    record(QStringLiteral("TextRange.setBulletType"), QString::number(int(type)));
    const auto [begin, end] = currentSpan();
    m_frame->body().setBulletType(begin, end, type);
}

void FakeTextRange::setFontSize(float points)
{
    record(QStringLiteral("TextRange.setFontSize"), QString::number(points));
    const auto [begin, end] = currentSpan();
    m_frame->body().setFontSize(begin, end, points);
}

void FakeTextRange::setParagraphAlignment(om::ParagraphAlignment alignment)
{
    record(QStringLiteral("TextRange.setParagraphAlignment"), QString::number(int(alignment)));
    const auto [begin, end] = currentSpan();
    m_frame->body().setAlignment(begin, end, alignment);
}

void FakeTextRange::setBulletStyle(om::BulletStyle style)
{
    record(QStringLiteral("TextRange.setBulletStyle"), QString::number(int(style)));
    const auto [begin, end] = currentSpan();
    m_frame->body().setBulletStyle(begin, end, style);
}

void FakeTextRange::setFontBold(bool bold)
{
    record(QStringLiteral("TextRange.setFontBold"), bold ? QStringLiteral("true") : QStringLiteral("false"));
    const auto [begin, end] = currentSpan();
    m_frame->body().setFontBold(begin, end, bold);
}

void FakeTextRange::setFontItalic(bool italic)
{
    record(QStringLiteral("TextRange.setFontItalic"),
           italic ? QStringLiteral("true") : QStringLiteral("false"));
    const auto [begin, end] = currentSpan();
    m_frame->body().setFontItalic(begin, end, italic);
}

// ---- FakeShape, FakeSlide ----

FakeShape::FakeShape(std::shared_ptr<FakeOffice> office, const std::weak_ptr<FakeSlide>& slide, QString name)
    : m_office(std::move(office)), m_slide(slide), m_name(std::move(name))
{
}

// Reading the name is itself a logged operation, so a test can make it fail with failOn on
// Shape.name.
QString FakeShape::name() const
{
    m_office->record(m_name, QStringLiteral("Shape.name"));
    return m_name;
}

// Shapes made by addShapeWithoutText, addTable, addChart, addLine, addOval or group have no frame
// until giveTextFrame runs, so this throws for them.
std::shared_ptr<om::TextFrame> FakeShape::textFrame()
{
    m_office->record(m_name, QStringLiteral("Shape.textFrame"));
    if (!m_frame) {
        throw om::AutomationError(QStringLiteral("The shape \"%1\" has no text frame.").arg(m_name));
    }
    return m_frame;
}

// Throws once the slide is destroyed, because the shape keeps only a weak reference to it.
std::shared_ptr<om::Slide> FakeShape::parent()
{
    m_office->record(m_name, QStringLiteral("Shape.parent"));
    auto slide = m_slide.lock();
    if (!slide) {
        throw om::AutomationError(QStringLiteral("The slide no longer exists."));
    }
    return slide;
}

namespace {

QString rectangleText(const om::Rectangle& r)
{
    return QStringLiteral("%1, %2, %3, %4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

} // namespace

om::Rectangle FakeShape::rectangle()
{
    m_office->record(m_name, QStringLiteral("Shape.rectangle"));
    return m_rectangle;
}

void FakeShape::setRectangle(const om::Rectangle& rectangle)
{
    m_office->record(m_name, QStringLiteral("Shape.setRectangle"), rectangleText(rectangle));
    m_rectangle = rectangle;
}

bool FakeShape::hasTable()
{
    m_office->record(m_name, QStringLiteral("Shape.hasTable"));
    return m_table != nullptr;
}

std::shared_ptr<om::Table> FakeShape::table()
{
    m_office->record(m_name, QStringLiteral("Shape.table"));
    if (!m_table) {
        throw om::AutomationError(QStringLiteral("The shape \"%1\" holds no table.").arg(m_name));
    }
    return m_table;
}

// The copy is appended as the last shape of the same slide and named after the original plus "
// copy". Only the text body and the rectangle carry over; a table, kind, chart or group members do
// not. Only Shape.duplicate is logged, because the helpers called here do not record.
std::shared_ptr<om::Shape> FakeShape::duplicate()
{
    m_office->record(m_name, QStringLiteral("Shape.duplicate"));
    auto slide = m_slide.lock();
    if (!slide) {
        throw om::AutomationError(QStringLiteral("The slide no longer exists."));
    }
    auto copy = slide->addShapeWithoutText(m_name + QStringLiteral(" copy"));
    if (m_frame) {
        // An empty frame is made first, so that the copy's body can then be assigned from the
        // original's.
        copy->giveTextFrame(QString());
        copy->body() = m_frame->body();
    }
    copy->m_rectangle = m_rectangle;
    return copy;
}

// Replaces any frame the shape had. weak_from_this is filled only once the shape is owned by a
// shared_ptr, so this must run after construction, as it does at every call site here.
void FakeShape::giveTextFrame(const QString& text)
{
    m_frame = std::make_shared<FakeTextFrame>(m_office, weak_from_this(), m_name, text);
}

// Not logged, as it is a setup helper. The frame keeps its own copy of the shape name for its log
// entries and those of its ranges, so that copy is updated too.
void FakeShape::rename(const QString& name)
{
    m_name = name;
    if (m_frame) {
        m_frame->setShapeName(name);
    }
}

// Gives tests access to the text. It throws logic_error rather than AutomationError, because a
// missing frame here is a mistake in the test.
FakeTextBody& FakeShape::body()
{
    if (!m_frame) {
        throw std::logic_error("FakeShape: this shape has no text frame");
    }
    return m_frame->body();
}

// Slides must live in a shared_ptr, because shapes and the notes body take weak_from_this of them;
// this factory ensures that.
std::shared_ptr<FakeSlide> FakeSlide::create(std::shared_ptr<FakeOffice> office, int number)
{
    return std::make_shared<FakeSlide>(std::move(office), number);
}

FakeSlide::FakeSlide(std::shared_ptr<FakeOffice> office, int number)
    : m_office(std::move(office)), m_number(number)
{
}

// Positions are 1-based and count only the top-level shapes in m_shapes. The notes body, table
// cells and grouped members are not reachable here.
std::shared_ptr<om::Shape> FakeSlide::shape(int position)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.shape"),
                     QString::number(position));
    if (position < 1 || position > m_shapes.size()) {
        throw om::AutomationError(
            QStringLiteral("Shape %1 is out of range on slide %2.").arg(position).arg(m_number));
    }
    return m_shapes[position - 1];
}

// Names need not be unique; the earliest shape with the name is returned.
std::shared_ptr<om::Shape> FakeSlide::shape(const QString& name)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.shape"),
                     QLatin1Char('"') + name + QLatin1Char('"'));
    if (auto found = fakeShape(name)) {
        return found;
    }
    throw om::AutomationError(QStringLiteral("No shape named \"%1\" on slide %2.").arg(name).arg(m_number));
}

void FakeSlide::select()
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.select"));
    m_office->setSelectedSlide(m_number);
}

namespace {

// Each notesPage() call makes a new page object, but every page hands back the slide's single
// notes body. Text written through one page can therefore be read through the next.
class FakeNotesPage : public om::NotesPage
{
public:
    FakeNotesPage(std::shared_ptr<FakeOffice> office, std::shared_ptr<FakeShape> body, int slide)
        : m_office(std::move(office)), m_body(std::move(body)), m_slide(slide)
    {
    }
    std::shared_ptr<om::Shape> bodyPlaceholder() override
    {
        m_office->record(QStringLiteral("notes page %1").arg(m_slide),
                         QStringLiteral("NotesPage.bodyPlaceholder"));
        return m_body;
    }

private:
    std::shared_ptr<FakeOffice> m_office;
    std::shared_ptr<FakeShape> m_body;
    int m_slide;
};

} // namespace

// Created on first use with an empty frame and kept for as long as the slide exists. It is never
// added to m_shapes, so shape positions and fakeTables ignore it.
std::shared_ptr<FakeShape> FakeSlide::fakeNotesBody()
{
    if (!m_notesBody) {
        m_notesBody =
            std::make_shared<FakeShape>(m_office, weak_from_this(), QStringLiteral("Notes Placeholder"));
        m_notesBody->giveTextFrame(QString());
    }
    return m_notesBody;
}

std::shared_ptr<om::NotesPage> FakeSlide::notesPage()
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.notesPage"));
    return std::make_shared<FakeNotesPage>(m_office, fakeNotesBody(), m_number);
}

// The callback is installed by the presentation that built the slide. A slide made alone through
// create has none, and then both remove and moveTo throw.
void FakeSlide::remove()
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.remove"));
    if (!removeFromPresentation) {
        throw om::AutomationError(QStringLiteral("The slide is in no presentation."));
    }
    removeFromPresentation(*this);
}

void FakeSlide::moveTo(int number)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.moveTo"),
                     QString::number(number));
    if (!moveInPresentation) {
        throw om::AutomationError(QStringLiteral("The slide is in no presentation."));
    }
    moveInPresentation(*this, number);
}

// A setup helper that logs nothing. The new shape goes after the existing ones and takes the next
// position.
std::shared_ptr<FakeShape> FakeSlide::addShape(const QString& name, const QString& text)
{
    auto shape = std::make_shared<FakeShape>(m_office, weak_from_this(), name);
    shape->giveTextFrame(text);
    m_shapes.append(shape);
    return shape;
}

std::shared_ptr<FakeShape> FakeSlide::addShapeWithoutText(const QString& name)
{
    auto shape = std::make_shared<FakeShape>(m_office, weak_from_this(), name);
    m_shapes.append(shape);
    return shape;
}

// The name comes from the shape count before the table shape is added. On a slide with two shapes
// it becomes "Table 3", matching the position the table will take. The call is logged before the
// size check, so a rejected table with zero rows still appears in the log.
std::shared_ptr<om::Shape> FakeSlide::addTable(int rows, int columns, const om::Rectangle& rectangle)
{
    const QString name = QStringLiteral("Table %1").arg(m_shapes.size() + 1);
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.addTable"),
                     QStringLiteral("%1, %2, ").arg(rows).arg(columns) + rectangleText(rectangle));
    if (rows < 1 || columns < 1) {
        throw om::AutomationError(QStringLiteral("A table needs a row and a column."));
    }
    QList<QList<std::shared_ptr<FakeCell>>> cells;
    // Each cell gets its own shape with an empty frame, named like "Table 3 cell 1,2". These
    // shapes never enter m_shapes, so only the table reaches them.
    for (int row = 1; row <= rows; ++row) {
        cells.append(QList<std::shared_ptr<FakeCell>>());
        for (int column = 1; column <= columns; ++column) {
            auto shape = std::make_shared<FakeShape>(
                m_office, weak_from_this(), QStringLiteral("%1 cell %2,%3").arg(name).arg(row).arg(column));
            shape->giveTextFrame(QString());
            cells.last().append(std::make_shared<FakeCell>(shape));
        }
    }
    auto shape = addShapeWithoutText(name);
    shape->setFakeTable(std::make_shared<FakeTable>(m_office, name, cells));
    shape->m_rectangle = rectangle;
    return shape;
}

// Names the shape by its kind and the next position; a shape added as the third one becomes, for
// example, "Oval 3". This helper logs nothing, so each caller logs its own operation first.
std::shared_ptr<FakeShape> FakeSlide::addDrawn(const QString& kind, const QString& name,
                                               const om::Rectangle& rectangle)
{
    auto shape = addShapeWithoutText(QStringLiteral("%1 %2").arg(name).arg(m_shapes.size() + 1));
    shape->m_kind = kind;
    shape->m_rectangle = rectangle;
    return shape;
}

std::shared_ptr<om::Shape> FakeSlide::addChart(const om::ChartContent& content,
                                               const om::Rectangle& rectangle)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.addChart"),
                     QStringLiteral("%1, %2 categories, %3 series, ")
                             .arg(int(content.type))
                             .arg(content.categories.size())
                             .arg(content.seriesNames.size()) +
                         rectangleText(rectangle));
    auto shape = addDrawn(QStringLiteral("chart"), QStringLiteral("Chart"), rectangle);
    shape->m_chart = content;
    return shape;
}

// Only the bounding box is stored, so the line's direction is lost. For example, (30, 20) to (10,
// 50) gives left 10, top 20, width 20 and height 30.
std::shared_ptr<om::Shape> FakeSlide::addLine(double beginX, double beginY, double endX, double endY)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.addLine"),
                     QStringLiteral("%1, %2, %3, %4").arg(beginX).arg(beginY).arg(endX).arg(endY));
    return addDrawn(
        QStringLiteral("line"), QStringLiteral("Line"),
        {std::min(beginX, endX), std::min(beginY, endY), std::abs(endX - beginX), std::abs(endY - beginY)});
}

std::shared_ptr<om::Shape> FakeSlide::addOval(const om::Rectangle& rectangle)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.addOval"),
                     rectangleText(rectangle));
    return addDrawn(QStringLiteral("oval"), QStringLiteral("Oval"), rectangle);
}

// Unlike the other drawn shapes, a text box gets an empty frame, so textFrame() works on it.
std::shared_ptr<om::Shape> FakeSlide::addTextbox(const om::Rectangle& rectangle)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.addTextbox"),
                     rectangleText(rectangle));
    auto shape = addDrawn(QStringLiteral("textbox"), QStringLiteral("TextBox"), rectangle);
    shape->giveTextFrame(QString());
    return shape;
}

// Every shape is checked before any is removed. A shape from another slide, a repeated shape or an
// empty list therefore throws and leaves the slide unchanged.
std::shared_ptr<om::Shape> FakeSlide::group(const QList<std::shared_ptr<om::Shape>>& shapes)
{
    m_office->record(QStringLiteral("slide %1").arg(m_number), QStringLiteral("Slide.group"),
                     QString::number(shapes.size()));
    QList<std::shared_ptr<FakeShape>> members;
    for (const auto& shape : shapes) {
        // std::find compares pointers, so the shape must be the very object this slide holds, not
        // merely one with the same name.
        const auto it = std::find(m_shapes.begin(), m_shapes.end(), shape);
        if (it == m_shapes.end() || members.contains(*it)) {
            throw om::AutomationError(
                QStringLiteral("Only shapes of slide %1 can be grouped.").arg(m_number));
        }
        members.append(*it);
    }
    if (members.isEmpty()) {
        throw om::AutomationError(QStringLiteral("A group needs shapes."));
    }
    // The bounds start from the first member's rectangle and grow, through united, to cover every
    // member.
    om::Rectangle bounds = members.first()->m_rectangle;
    for (const auto& member : members) {
        bounds = bounds.united(member->m_rectangle);
        // Grouped shapes leave m_shapes, so later shapes move down one position per member and the
        // group takes the last position. On a slide of four shapes, grouping two leaves two, and
        // the group is named "Group 3".
        m_shapes.removeOne(member);
    }
    auto group = addDrawn(QStringLiteral("group"), QStringLiteral("Group"), bounds);
    group->m_members = members;
    return group;
}

// Only tables that are top-level shapes are returned; a table inside a group is not.
QList<std::shared_ptr<FakeTable>> FakeSlide::fakeTables() const
{
    QList<std::shared_ptr<FakeTable>> tables;
    for (const auto& shape : m_shapes) {
        if (shape->fakeTable()) {
            tables.append(shape->fakeTable());
        }
    }
    return tables;
}

// cells must hold at least one row, which addTable ensures. Widths start at 0 for each column and
// heights at 0 for each row until they are set.
FakeTable::FakeTable(std::shared_ptr<FakeOffice> office, QString name,
                     QList<QList<std::shared_ptr<FakeCell>>> cells)
    : m_office(std::move(office)), m_name(std::move(name)), m_cells(std::move(cells)),
      m_widths(m_cells.first().size(), 0), m_heights(m_cells.size(), 0)
{
}

int FakeTable::rowCount()
{
    m_office->record(m_name, QStringLiteral("Table.rowCount"));
    return int(m_cells.size());
}

// Read from the first row; addTable builds every row with the same number of cells.
int FakeTable::columnCount()
{
    m_office->record(m_name, QStringLiteral("Table.columnCount"));
    return int(m_cells.first().size());
}

// The column is 1-based. The call is logged before the range check, so a failed call is still
// recorded.
void FakeTable::setColumnWidth(int column, double points)
{
    m_office->record(m_name, QStringLiteral("Table.setColumnWidth"),
                     QStringLiteral("%1, %2").arg(column).arg(points));
    if (column < 1 || column > m_widths.size()) {
        throw om::AutomationError(QStringLiteral("The table has no column %1.").arg(column));
    }
    m_widths[column - 1] = points;
}

void FakeTable::setRowHeight(int row, double points)
{
    m_office->record(m_name, QStringLiteral("Table.setRowHeight"),
                     QStringLiteral("%1, %2").arg(row).arg(points));
    if (row < 1 || row > m_heights.size()) {
        throw om::AutomationError(QStringLiteral("The table has no row %1.").arg(row));
    }
    m_heights[row - 1] = points;
}

void FakeTable::setFirstRow(bool header)
{
    m_office->record(m_name, QStringLiteral("Table.setFirstRow"),
                     header ? QStringLiteral("true") : QStringLiteral("false"));
    m_firstRow = header;
}

// Row and column are 1-based, and both are checked against the table's size before the lookup.
std::shared_ptr<om::Cell> FakeTable::cell(int row, int column)
{
    m_office->record(m_name, QStringLiteral("Table.cell"), QStringLiteral("%1, %2").arg(row).arg(column));
    if (row < 1 || row > m_cells.size() || column < 1 || column > m_cells.first().size()) {
        throw om::AutomationError(QStringLiteral("The table has no cell %1, %2.").arg(row).arg(column));
    }
    return m_cells[row - 1][column - 1];
}

// Reads the cell bodies directly, without logging, so tests can check the table's content.
QList<QStringList> FakeTable::texts() const
{
    QList<QStringList> result;
    for (const auto& row : m_cells) {
        result.append(QStringList());
        for (const auto& cell : row) {
            result.last().append(cell->fakeShape()->body().text());
        }
    }
    return result;
}

// Logs nothing and has no range check beyond QList::at; row and column are 1-based.
const std::shared_ptr<FakeShape>& FakeTable::cellShape(int row, int column) const
{
    return m_cells.at(row - 1).at(column - 1)->fakeShape();
}

// Lookups for tests: unlike shape(), they log nothing and return nullptr instead of throwing when
// nothing matches.
std::shared_ptr<FakeShape> FakeSlide::fakeShape(int position) const
{
    return position >= 1 && position <= m_shapes.size() ? m_shapes[position - 1] : nullptr;
}

std::shared_ptr<FakeShape> FakeSlide::fakeShape(const QString& name) const
{
    for (const auto& shape : m_shapes) {
        if (shape->fakeName() == name) {
            return shape;
        }
    }
    return nullptr;
}

// ---- FakePresentation, FakeApplication, FakeAutomation ----

QString fakeSectionTemplateText(int slideNumber)
{
    // Two lines joined by a carriage return and line feed, so each section's template text holds a
    // paragraph break.
    return QStringLiteral("Template text of slide %1\r\nSecond template line").arg(slideNumber);
}

// Slide 1 holds a title and a subtitle. Each later slide holds a title shape named after its slide
// number and the section's own shape, filled with fakeSectionTemplateText.
FakeDeckTemplate fakeMarketingPlanDeck()
{
    FakeDeckTemplate deck;
    deck.append(FakeSlideTemplate{{QStringLiteral("Title 1"), QStringLiteral("Plan title")},
                                  {QStringLiteral("Subtitle 2"), QStringLiteral("Product name")}});
    // The sections follow slide 1 in catalogue order, so appending them keeps each on its slide.
    for (const PlanSection& section : PlanSections::all()) {
        deck.append(FakeSlideTemplate{
            {QStringLiteral("Title %1").arg(section.slide), QStringLiteral("Section title")},
            {section.shapeName, fakeSectionTemplateText(section.slide)}});
    }
    return deck;
}

FakePresentation::FakePresentation(std::shared_ptr<FakeOffice> office, QString fileName,
                                   QByteArray fileContent, const FakeDeckTemplate& deck)
    : m_office(std::move(office)), m_fileName(std::move(fileName)), m_fileContent(std::move(fileContent))
{
    // Slides are numbered from 1 in deck order. Each shape template becomes a shape with or
    // without a text frame.
    for (qsizetype i = 0; i < deck.size(); ++i) {
        auto slide = FakeSlide::create(m_office, int(i) + 1);
        for (const FakeShapeTemplate& shape : deck[i]) {
            if (shape.hasTextFrame) {
                slide->addShape(shape.name, shape.text);
            } else {
                slide->addShapeWithoutText(shape.name);
            }
        }
        m_slides.append(slide);
    }
    // The presentation outlives every use of its slides in the tests.
    for (const auto& slide : m_slides) {
        slide->removeFromPresentation = [this](FakeSlide& gone) {
            // The slide is matched by identity, because its stored number may be stale.
            // Renumbering then closes the gap: removing slide 2 of four turns the old slides 3 and
            // 4 into 2 and 3.
            m_slides.removeIf([&](const auto& held) { return held.get() == &gone; });
            renumber();
        };
        slide->moveInPresentation = [this](FakeSlide& moved, int number) {
            // number is checked against the current slide count. from relies on renumber having
            // kept each slide's number equal to its index plus one. Moving slide 4 to position 2
            // among five slides gives the order 1, 4, 2, 3, 5 before renumbering.
            if (number < 1 || number > m_slides.size()) {
                throw om::AutomationError(QStringLiteral("Slide position %1 is out of range.").arg(number));
            }
            const qsizetype from = moved.number() - 1;
            m_slides.move(from, number - 1);
            renumber();
        };
    }
}

void FakePresentation::renumber()
{
    for (qsizetype i = 0; i < m_slides.size(); ++i) {
        m_slides[i]->setNumber(int(i) + 1);
    }
}

// Slides are held weakly, so a show follows its slides through moves. An out-of-range number gives
// an empty weak_ptr. The call is logged before that case is detected and thrown.
void FakePresentation::addNamedSlideShow(const QString& name, const std::vector<int>& slides)
{
    QStringList numbers;
    QList<std::weak_ptr<FakeSlide>> shown;
    for (const int number : slides) {
        numbers << QString::number(number);
        shown << fakeSlide(number);
    }
    m_office->record(QStringLiteral("presentation"), QStringLiteral("Presentation.addNamedSlideShow"),
                     name + QLatin1Char(':') + numbers.join(QLatin1Char(',')));
    for (const auto& slide : shown) {
        if (!slide.lock()) {
            throw om::AutomationError(QStringLiteral("A slide of the show is out of range."));
        }
    }
    m_shows.emplace_back(name, shown);
}

std::vector<om::NamedSlideShow> FakePresentation::namedSlideShows()
{
    m_office->record(QStringLiteral("presentation"), QStringLiteral("Presentation.namedSlideShows"));
    std::vector<om::NamedSlideShow> shows;
    for (const auto& [name, slides] : m_shows) {
        om::NamedSlideShow show{name, {}};
        for (const auto& slide : slides) {
            const auto held = slide.lock();
            // Reports current numbers and skips slides that are no longer in the presentation. The
            // contains check is needed because a removed slide stays alive while a test still
            // holds it. Example: for a show of slides 2 and 3, after slide 2 is removed the show
            // reports just 2, which is the old slide 3.
            if (held && m_slides.contains(held)) {
                show.slides.push_back(held->number());
            }
        }
        shows.push_back(show);
    }
    return shows;
}

std::shared_ptr<om::Slide> FakePresentation::slide(int number)
{
    m_office->record(QStringLiteral("presentation"), QStringLiteral("Presentation.slide"),
                     QString::number(number));
    if (auto found = fakeSlide(number)) {
        return found;
    }
    throw om::AutomationError(QStringLiteral("Slide %1 is out of range.").arg(number));
}

// Logs nothing; returns nullptr when the number is out of range.
std::shared_ptr<FakeSlide> FakePresentation::fakeSlide(int number) const
{
    return number >= 1 && number <= m_slides.size() ? m_slides[number - 1] : nullptr;
}

// Every presentation this application opens is built from the same marketing-plan deck.
FakeApplication::FakeApplication(std::shared_ptr<FakeOffice> office)
    : m_office(std::move(office)), m_deck(fakeMarketingPlanDeck())
{
}

QString FakeApplication::name() const
{
    m_office->record(QStringLiteral("application"), QStringLiteral("Application.name"));
    return m_name;
}

void FakeApplication::setVisible(bool visible)
{
    m_office->record(QStringLiteral("application"), QStringLiteral("Application.setVisible"),
                     visible ? QStringLiteral("true") : QStringLiteral("false"));
    m_visible = visible;
}

std::shared_ptr<om::Presentation> FakeApplication::open(const QString& fileName)
{
    return load(QStringLiteral("Application.open"), fileName);
}

std::shared_ptr<om::Presentation> FakeApplication::openUntitled(const QString& fileName)
{
    return load(QStringLiteral("Application.openUntitled"), fileName);
}

// A readable file's bytes become the presentation's content. A missing or unreadable file throws
// only when m_openRequiresFile is set; otherwise it opens with empty content. Each call makes a
// new presentation, even for a file that is already open.
std::shared_ptr<om::Presentation> FakeApplication::load(const QString& operation, const QString& fileName)
{
    m_office->record(QStringLiteral("application"), operation, fileName);
    QFile file(fileName);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.readAll();
    } else if (m_openRequiresFile) {
        throw om::AutomationError(QStringLiteral("Cannot open the file %1.").arg(fileName));
    }
    auto presentation = std::make_shared<FakePresentation>(m_office, fileName, content, m_deck);
    m_presentations.append(presentation);
    return presentation;
}

// Does nothing beyond logging, but throws while no presentation has been opened yet.
void FakeApplication::unselectActiveWindowSelection()
{
    m_office->record(QStringLiteral("application"),
                     QStringLiteral("Application.unselectActiveWindowSelection"));
    if (m_presentations.isEmpty()) {
        throw om::AutomationError(QStringLiteral("There is no active window."));
    }
}

// Only sets a flag; opened presentations stay in the list.
void FakeApplication::quit()
{
    m_office->record(QStringLiteral("application"), QStringLiteral("Application.quit"));
    m_quit = true;
}

FakeAutomation::FakeAutomation(std::shared_ptr<FakeOffice> office)
    : m_office(std::move(office)), m_application(std::make_shared<FakeApplication>(m_office))
{
}

// The flag is cleared before the install check, so a failed create leaves it false. It becomes
// true only when the program was not running before: the first create sets it, and a second create
// clears it. The same application object is returned every time.
std::shared_ptr<om::Application> FakeAutomation::create()
{
    m_office->record(QStringLiteral("automation"), QStringLiteral("Automation.create"));
    m_startedByLastCreate = false;
    if (!m_installed) {
        throw om::AutomationError(QStringLiteral("The presentation program is not installed."));
    }
    m_startedByLastCreate = !m_running;
    m_running = true;
    return m_application;
}

// Attaching never starts the program; it succeeds only once m_running is set, as a successful
// create does.
std::shared_ptr<om::Application> FakeAutomation::attach()
{
    m_office->record(QStringLiteral("automation"), QStringLiteral("Automation.attach"));
    if (!m_installed || !m_running) {
        throw om::AutomationError(QStringLiteral("No running presentation program was found."));
    }
    return m_application;
}

bool FakeAutomation::isInstalled() const
{
    m_office->record(QStringLiteral("automation"), QStringLiteral("Automation.isInstalled"));
    return m_installed;
}

// Uses a flag of its own, which create does not set, so a program started by create does not count
// here.
bool FakeAutomation::isRunningForUser() const
{
    m_office->record(QStringLiteral("automation"), QStringLiteral("Automation.isRunningForUser"));
    return m_installed && m_runningForUser;
}

// Logs nothing, unlike the other queries.
QString FakeAutomation::displayName() const
{
    return m_displayName;
}

} // namespace deckwright::fake
