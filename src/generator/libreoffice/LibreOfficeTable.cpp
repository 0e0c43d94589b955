/*
 * Presents a table shape's model as the object model's table, its cells and their text. It also
 * holds the points and hundredths-of-a-millimetre conversions that the other office wrappers call.
 * Rows and columns count from 1 in these methods and from 0 in the office's model. Turning the
 * header row on or off gives the table a design if it has none, then fills every cell from the
 * template theme's first accent. cell() hands out a CellShape whose text frame rewrites the text's
 * colour and weight after each whole write, through a restyle closure built when the cell was
 * fetched. addTableShape makes, grows, places and sizes a new table shape.
 */
#include "generator/libreoffice/LibreOfficeTable.h"

#include "generator/libreoffice/LibreOfficeTextFrame.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/OfficeTheme.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <cmath>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <functional>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

// An inch is 25.4 mm and 72 points, so one point is 2540 / 72 ≈ 35.28 hundredths of a millimetre.
constexpr double kHundredthMillimetresPerPoint = 2540.0 / 72.0;
// How much of the accent a banded row keeps, as the .pptx writer's 20 % luminance.
constexpr double kBandTint = 0.2;

// Reads the theme from the draw page holding the shape. When the shape has no parent, or the
// parent is not a draw page, an empty page reference is passed to themeColours.
ThemeColours themeOf(const uno::Reference<css::drawing::XShape>& shape)
{
    const uno::Reference<css::container::XChild> child(shape, uno::UNO_QUERY);
    const uno::Reference<css::drawing::XDrawPage> page(child.is() ? child->getParent() : nullptr,
                                                       uno::UNO_QUERY);
    return themeColours(page);
}

// The table's cells live in the shape's "Model" property. A shape without a property set fails via
// UNO_QUERY_THROW, and one whose Model is not a table fails with an AutomationError.
uno::Reference<css::table::XTable> modelOf(const uno::Reference<css::drawing::XShape>& shape)
{
    const uno::Reference<css::beans::XPropertySet> properties(shape, uno::UNO_QUERY_THROW);
    uno::Reference<css::table::XTable> model;
    properties->getPropertyValue("Model") >>= model;
    if (!model.is()) {
        throw om::AutomationError(QStringLiteral("The shape holds no table."));
    }
    return model;
}

// A cell's text, given the table's look again each time it is written: the office draws a
// cell's new text in the look set on the cell only when that look is set after the text.
class StyledCellText : public om::TextRange
{
public:
    // restyle is run after each whole-text write; see setText.
    StyledCellText(std::shared_ptr<om::TextRange> text, std::function<void()> restyle)
        : m_text(std::move(text)), m_restyle(std::move(restyle))
    {
    }

    QString text() const override { return m_text->text(); }
    // The look is set after the text, in that order. Only whole-text writes here restyle; ranges
    // returned by characters() write without it.
    void setText(const QString& text) override
    {
        m_text->setText(text);
        // Runs inside officeCall, since the closure makes property calls on the cell.
        officeCall(m_restyle);
    }
    std::shared_ptr<om::TextRange> characters(int start, int length) override
    {
        return m_text->characters(start, length);
    }
    std::shared_ptr<om::TextFrame> parent() override { return m_text->parent(); }
    void setBulletVisible(bool visible) override { m_text->setBulletVisible(visible); }
    void setBulletType(om::BulletType type) override { m_text->setBulletType(type); }
    void setFontSize(float points) override { m_text->setFontSize(points); }
    void setParagraphAlignment(om::ParagraphAlignment alignment) override
    {
        m_text->setParagraphAlignment(alignment);
    }
    void setBulletStyle(om::BulletStyle style) override { m_text->setBulletStyle(style); }
    void setFontBold(bool bold) override { m_text->setFontBold(bold); }
    void setFontItalic(bool italic) override { m_text->setFontItalic(italic); }

private:
    std::shared_ptr<om::TextRange> m_text;
    std::function<void()> m_restyle;
};

// Hands each text range it returns the same restyle closure, so every write through this frame
// restyles the cell.
class StyledCellFrame : public om::TextFrame
{
public:
    StyledCellFrame(std::shared_ptr<om::TextFrame> frame, std::function<void()> restyle)
        : m_frame(std::move(frame)), m_restyle(std::move(restyle))
    {
    }
    std::shared_ptr<om::TextRange> textRange() override
    {
        return std::make_shared<StyledCellText>(m_frame->textRange(), m_restyle);
    }
    std::shared_ptr<om::Shape> parent() override { return m_frame->parent(); }

private:
    std::shared_ptr<om::TextFrame> m_frame;
    std::function<void()> m_restyle;
};

// A cell's shape: only its text frame is of use; the table places it.
class CellShape : public om::Shape, public std::enable_shared_from_this<CellShape>
{
public:
    // restyle may be empty; textFrame then returns the plain frame.
    CellShape(std::shared_ptr<OfficeDocument> document, uno::Reference<css::text::XText> text,
              std::shared_ptr<om::Slide> slide, std::function<void()> restyle)
        : m_document(std::move(document)), m_text(std::move(text)), m_slide(std::move(slide)),
          m_restyle(std::move(restyle))
    {
    }

    // A cell has no name of its own, so this is always empty.
    QString name() const override { return QString(); }
    std::shared_ptr<om::TextFrame> textFrame() override
    {
        // The text frame's parent is this cell shape, not the table's shape.
        auto frame = std::make_shared<LibreOfficeTextFrame>(m_document, m_text, shared_from_this());
        if (!m_restyle) {
            return frame;
        }
        return std::make_shared<StyledCellFrame>(frame, m_restyle);
    }
    std::shared_ptr<om::Slide> parent() override { return m_slide; }
    // Only text is supported; place, size, table and copy all fail.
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
    std::shared_ptr<OfficeDocument> m_document;
    uno::Reference<css::text::XText> m_text;
    std::shared_ptr<om::Slide> m_slide;
    std::function<void()> m_restyle;
};

// Wraps the cell's shape for the object model; it only hands back the shape it was given.
class Cell : public om::Cell
{
public:
    explicit Cell(std::shared_ptr<om::Shape> shape) : m_shape(std::move(shape)) {}
    std::shared_ptr<om::Shape> shape() override { return m_shape; }

private:
    std::shared_ptr<om::Shape> m_shape;
};

} // namespace

// Divides by about 35.28; for example, 2540 hundredths of a millimetre gives 72 points.
double pointsOfHundredthMillimetres(sal_Int32 length)
{
    return length / kHundredthMillimetresPerPoint;
}

// Rounds to the nearest whole hundredth, with halves rounded away from zero; for example, 10
// points gives 352.78, which becomes 353.
sal_Int32 hundredthMillimetresOfPoints(double points)
{
    return sal_Int32(std::lround(points * kHundredthMillimetresPerPoint));
}

// Fails at once, through modelOf, if the shape holds no table. The theme is read once here, so
// later changes to the page's theme do not reach this object.
LibreOfficeTable::LibreOfficeTable(std::shared_ptr<OfficeDocument> document,
                                   uno::Reference<css::drawing::XShape> shape,
                                   std::shared_ptr<om::Slide> slide)
    : m_document(std::move(document)), m_shape(std::move(shape)), m_model(modelOf(m_shape)),
      m_slide(std::move(slide)), m_theme(themeOf(m_shape))
{
}

// Takes a 1-based row. With a header: row 1 gets the accent, row 2 (body row 1) the tint and row 3
// light1. Without a header: row 1 is body row 1 and gets the tint, and row 2 gets light1. The
// first body row is always the tinted one.
sal_Int32 LibreOfficeTable::fillOf(int row) const
{
    if (m_header && row == 1) {
        return m_theme.accent(0);
    }
    const int bodyRow = m_header ? row - 1 : row;
    return bodyRow % 2 == 1 ? tinted(m_theme.accent(0), kBandTint) : m_theme.light1;
}

// Both counts come straight from the office's model each time, so rows or columns added elsewhere
// show up.
int LibreOfficeTable::rowCount()
{
    return officeCall([&] { return int(m_model->getRowCount()); });
}

int LibreOfficeTable::columnCount()
{
    return officeCall([&] { return int(m_model->getColumnCount()); });
}

// column is 1-based and checked against the current count. points are converted to hundredths of a
// millimetre for the column's "Width".
void LibreOfficeTable::setColumnWidth(int column, double points)
{
    officeCall([&] {
        if (column < 1 || column > m_model->getColumnCount()) {
            throw om::AutomationError(QStringLiteral("The table has no column %1.").arg(column));
        }
        const uno::Reference<css::beans::XPropertySet> properties(
            m_model->getColumns()->getByIndex(column - 1), uno::UNO_QUERY_THROW);
        properties->setPropertyValue("Width", uno::Any(hundredthMillimetresOfPoints(points)));
        m_document->markModified();
    });
}

// Same rule as setColumnWidth, applied to the row's "Height".
void LibreOfficeTable::setRowHeight(int row, double points)
{
    officeCall([&] {
        if (row < 1 || row > m_model->getRowCount()) {
            throw om::AutomationError(QStringLiteral("The table has no row %1.").arg(row));
        }
        const uno::Reference<css::beans::XPropertySet> properties(m_model->getRows()->getByIndex(row - 1),
                                                                  uno::UNO_QUERY_THROW);
        properties->setPropertyValue("Height", uno::Any(hundredthMillimetresOfPoints(points)));
        m_document->markModified();
    });
}

void LibreOfficeTable::setFirstRow(bool header)
{
    officeCall([&] {
        const uno::Reference<css::beans::XPropertySet> properties(m_shape, uno::UNO_QUERY_THROW);
        // The header marks are kept, and written into the file, only for a table that follows a
        // table design: the presentation's default one, or its first.
        uno::Reference<css::container::XIndexAccess> design;
        // Leaves design empty when the shape follows no design.
        properties->getPropertyValue("TableTemplate") >>= design;
        if (!design.is()) {
            const uno::Reference<css::style::XStyleFamiliesSupplier> supplier(m_document->model(),
                                                                              uno::UNO_QUERY_THROW);
            const uno::Reference<css::container::XNameAccess> designs(
                supplier->getStyleFamilies()->getByName("table"), uno::UNO_QUERY_THROW);
            const uno::Sequence<rtl::OUString> names = designs->getElementNames();
            // Prefers the design named "default", then the first listed. With no designs at all,
            // the template stays unset while the flags below are still written.
            if (designs->hasByName("default")) {
                designs->getByName("default") >>= design;
            } else if (names.hasElements()) {
                designs->getByName(names[0]) >>= design;
            }
            if (design.is()) {
                properties->setPropertyValue("TableTemplate", uno::Any(design));
            }
        }
        // Banding is turned on whether or not a header is asked for.
        properties->setPropertyValue("UseFirstRowStyle", uno::Any(header));
        properties->setPropertyValue("UseBandingRowStyle", uno::Any(true));
        // Set before the loop, because fillOf reads it for row 1.
        m_header = header;
        // The office's designs are its own greys; the table takes the template theme's colours
        // instead, as the .pptx writer's table does: the header in the first accent, the body
        // rows banded with a light tint of it.
        for (sal_Int32 row = 0; row < m_model->getRowCount(); ++row) {
            // Every cell of every row is refilled, so calling this again with the other setting
            // recolours the whole table.
            for (sal_Int32 column = 0; column < m_model->getColumnCount(); ++column) {
                const uno::Reference<css::beans::XPropertySet> cell(m_model->getCellByPosition(column, row),
                                                                    uno::UNO_QUERY_THROW);
                cell->setPropertyValue("FillStyle", uno::Any(css::drawing::FillStyle_SOLID));
                // row is 0-based here and fillOf is 1-based, hence the + 1.
                cell->setPropertyValue("FillColor", uno::Any(fillOf(int(row) + 1)));
            }
        }
        m_document->markModified();
    });
}

// row and column are 1-based and checked against the current counts; getCellByPosition takes the
// column first.
std::shared_ptr<om::Cell> LibreOfficeTable::cell(int row, int column)
{
    return officeCall([&]() -> std::shared_ptr<om::Cell> {
        if (row < 1 || row > m_model->getRowCount() || column < 1 || column > m_model->getColumnCount()) {
            throw om::AutomationError(QStringLiteral("The table has no cell %1, %2.").arg(row).arg(column));
        }
        const uno::Reference<css::text::XText> text(m_model->getCellByPosition(column - 1, row - 1),
                                                    uno::UNO_QUERY_THROW);
        const uno::Reference<css::beans::XPropertySet> properties(text, uno::UNO_QUERY_THROW);
        // The header look is decided now, from the shape's "UseFirstRowStyle", and only for row 1.
        // A cell fetched before setFirstRow(true) keeps the body look.
        bool header = false;
        if (row == 1) {
            const uno::Reference<css::beans::XPropertySet> shape(m_shape, uno::UNO_QUERY_THROW);
            shape->getPropertyValue("UseFirstRowStyle") >>= header;
        }
        // Copied so the closure holds its own theme and cell reference by value, and works even
        // after this table object is gone.
        const ThemeColours theme = m_theme;
        const auto restyle = [properties, header, theme] {
            // Header text is light1, drawn over the accent fill, and bold. Body text is dark1 and
            // normal weight.
            properties->setPropertyValue("CharColor", uno::Any(header ? theme.light1 : theme.dark1));
            properties->setPropertyValue(
                "CharWeight", uno::Any(header ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
        };
        return std::make_shared<Cell>(std::make_shared<CellShape>(m_document, text, m_slide, restyle));
    });
}

uno::Reference<css::drawing::XShape> addTableShape(OfficeDocument& document,
                                                   const uno::Reference<css::drawing::XShapes>& page,
                                                   int rows, int columns, const om::Rectangle& rectangle)
{
    // Requests outside 1..1000 rows or 1..100 columns fail before anything is created.
    if (rows < 1 || columns < 1 || rows > 1000 || columns > 100) {
        throw om::AutomationError(
            QStringLiteral("A table of %1 rows and %2 columns cannot be made.").arg(rows).arg(columns));
    }
    const uno::Reference<css::lang::XMultiServiceFactory> factory(document.model(), uno::UNO_QUERY_THROW);
    const uno::Reference<css::drawing::XShape> shape(
        factory->createInstance("com.sun.star.drawing.TableShape"), uno::UNO_QUERY_THROW);
    // Added to the page first; the model, its counts and the placement are all worked on after
    // that.
    page->add(shape);
    const uno::Reference<css::table::XTable> model = modelOf(shape);
    if (model->getColumnCount() < columns) {
        // Rows and columns are only added, at the end, up to the request. For example, a model
        // with 2 columns asked for 5 gets 3 inserted at index 2.
        model->getColumns()->insertByIndex(model->getColumnCount(), columns - model->getColumnCount());
    }
    if (model->getRowCount() < rows) {
        model->getRows()->insertByIndex(model->getRowCount(), rows - model->getRowCount());
    }
    // The rectangle is in points and is converted to the office's hundredths of a millimetre for
    // both position and size.
    shape->setPosition(css::awt::Point(hundredthMillimetresOfPoints(rectangle.left),
                                       hundredthMillimetresOfPoints(rectangle.top)));
    shape->setSize(css::awt::Size(hundredthMillimetresOfPoints(rectangle.width),
                                  hundredthMillimetresOfPoints(rectangle.height)));
    document.markModified();
    return shape;
}

} // namespace deckwright::libreoffice
