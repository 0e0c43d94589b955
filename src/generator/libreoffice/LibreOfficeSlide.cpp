/*
 * Wraps one draw page as the object model's slide. Shapes are found by 1-based position or by
 * exact name, and each is wrapped as a LibreOfficeShape whose parent is this slide through
 * shared_from_this. That means a slide must already be owned by a shared_ptr before any of these
 * methods run. The add methods leave the drawing to free functions (addTableShape, addChartShape,
 * addLineShape and the like) and wrap the shape each returns. A local NotesPage finds the notes
 * shape on the slide's notes page, or places one. Selecting and moving the slide go through the
 * document's current controller, so they need a window.
 */
#include "generator/libreoffice/LibreOfficeSlide.h"

#include "generator/libreoffice/LibreOfficeChart.h"
#include "generator/libreoffice/LibreOfficeShape.h"
#include "generator/libreoffice/LibreOfficeTable.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawView.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/presentation/XPresentationPage.hpp>
#include <com/sun/star/util/URL.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

// Serves twice: to recognise the notes shape by its type, and as the service name when one has to
// be created.
const rtl::OUString kNotesShape = rtl::OUString::createFromAscii("com.sun.star.presentation.NotesShape");

// The notes page of one slide; it hands out the notes shape with that slide as the shape's parent.
class NotesPage : public om::NotesPage
{
public:
    NotesPage(std::shared_ptr<OfficeDocument> document, uno::Reference<css::drawing::XDrawPage> page,
              std::shared_ptr<om::Slide> slide)
        : m_document(std::move(document)), m_page(std::move(page)), m_slide(std::move(slide))
    {
    }

    // Returns the first shape, in page order, whose type is the notes shape. Only when the page
    // has none is a new one made and placed.
    std::shared_ptr<om::Shape> bodyPlaceholder() override
    {
        return officeCall([&] {
            for (sal_Int32 i = 0, count = m_page->getCount(); i < count; ++i) {
                const uno::Reference<css::drawing::XShape> shape(m_page->getByIndex(i), uno::UNO_QUERY);
                // The shape's type is the one way to tell the notes from the slide's picture: the
                // office lists no service of its own for a notes shape.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
                if (shape.is() && shape->getShapeType() == kNotesShape) {
#pragma GCC diagnostic pop
                    return std::make_shared<LibreOfficeShape>(m_document, shape, m_slide);
                }
            }
            // A page made without one (a file's notes page that held only the slide's picture):
            // the notes go where the office puts them, in the lower half of the page.
            const uno::Reference<css::lang::XMultiServiceFactory> factory(m_document->model(),
                                                                          uno::UNO_QUERY_THROW);
            // Created by the document's factory, then added to this notes page before it is
            // positioned and sized.
            const uno::Reference<css::drawing::XShape> shape(factory->createInstance(kNotesShape),
                                                             uno::UNO_QUERY_THROW);
            m_page->add(shape);
            const uno::Reference<css::beans::XPropertySet> page(m_page, uno::UNO_QUERY_THROW);
            sal_Int32 width = 0;
            sal_Int32 height = 0;
            // Width and Height are read in the page's own units, which setPosition and setSize
            // below also use. A value that cannot be extracted leaves 0, which gives a shape of
            // size zero at the corner.
            page->getPropertyValue(rtl::OUString::createFromAscii("Width")) >>= width;
            page->getPropertyValue(rtl::OUString::createFromAscii("Height")) >>= height;
            // Integer division truncates. On a 21000 × 29700 page, the shape starts at (2625,
            // 16706) and measures 15750 × 11137. That leaves an eighth of the width on each side
            // and spans from 9/16 to 15/16 of the height.
            shape->setPosition(css::awt::Point(width / 8, height * 9 / 16));
            shape->setSize(css::awt::Size(width * 3 / 4, height * 3 / 8));
            m_document->markModified();
            return std::make_shared<LibreOfficeShape>(m_document, shape, m_slide);
        });
    }

private:
    std::shared_ptr<OfficeDocument> m_document;
    uno::Reference<css::drawing::XDrawPage> m_page;
    // The slide whose notes these are; it becomes the parent of the notes shape handed out.
    std::shared_ptr<om::Slide> m_slide;
};

} // namespace

LibreOfficeSlide::LibreOfficeSlide(std::shared_ptr<OfficeDocument> document,
                                   uno::Reference<css::drawing::XDrawPage> page)
    : m_document(std::move(document)), m_page(std::move(page))
{
}

// Positions count from 1 in the page's own shape order; outside 1..count the call fails and
// reports the count.
std::shared_ptr<om::Shape> LibreOfficeSlide::shape(int position)
{
    return officeCall([&] {
        const sal_Int32 count = m_page->getCount();
        if (position < 1 || position > count) {
            throw om::AutomationError(
                QStringLiteral("The slide has no shape %1; it has %2.").arg(position).arg(count));
        }
        const uno::Reference<css::drawing::XShape> shape(m_page->getByIndex(position - 1),
                                                         uno::UNO_QUERY_THROW);
        // shared_from_this needs this slide to be held by a shared_ptr, as
        // LibreOfficePresentation::slide makes it.
        return std::make_shared<LibreOfficeShape>(m_document, shape, shared_from_this());
    });
}

// Shapes that cannot be queried for XNamed are skipped. The comparison is exact and
// case-sensitive, and no match fails the call.
std::shared_ptr<om::Shape> LibreOfficeSlide::shape(const QString& name)
{
    return officeCall([&]() -> std::shared_ptr<om::Shape> {
        const rtl::OUString wanted = toOUString(name);
        for (sal_Int32 i = 0, count = m_page->getCount(); i < count; ++i) {
            const uno::Reference<css::container::XNamed> named(m_page->getByIndex(i), uno::UNO_QUERY);
            if (named.is() && named->getName() == wanted) {
                const uno::Reference<css::drawing::XShape> shape(named, uno::UNO_QUERY_THROW);
                return std::make_shared<LibreOfficeShape>(m_document, shape, shared_from_this());
            }
        }
        throw om::AutomationError(QStringLiteral("The slide has no shape named \"%1\".").arg(name));
    });
}

// Needs the model's current controller to be a draw view; a document with no controller, or one
// that is not a draw view, fails.
void LibreOfficeSlide::select()
{
    officeCall([&] {
        const uno::Reference<css::drawing::XDrawView> view(m_document->model()->getCurrentController(),
                                                           uno::UNO_QUERY);
        if (!view.is()) {
            throw om::AutomationError(QStringLiteral("The presentation has no window to show the slide in."));
        }
        view->setCurrentPage(m_page);
    });
}

// The row and column limits (1 to 1000 rows, 1 to 100 columns) are checked inside addTableShape.
std::shared_ptr<om::Shape> LibreOfficeSlide::addTable(int rows, int columns, const om::Rectangle& rectangle)
{
    return officeCall([&] {
        const uno::Reference<css::drawing::XShapes> shapes(m_page, uno::UNO_QUERY_THROW);
        return std::make_shared<LibreOfficeShape>(
            m_document, addTableShape(*m_document, shapes, rows, columns, rectangle), shared_from_this());
    });
}

// Each add method below makes its shape through a free function on this page and wraps the result
// with this slide as its parent.
std::shared_ptr<om::Shape> LibreOfficeSlide::addChart(const om::ChartContent& content,
                                                      const om::Rectangle& rectangle)
{
    return officeCall([&] {
        return std::make_shared<LibreOfficeShape>(
            m_document, addChartShape(*m_document, m_page, content, rectangle), shared_from_this());
    });
}

std::shared_ptr<om::Shape> LibreOfficeSlide::addLine(double beginX, double beginY, double endX, double endY)
{
    return officeCall([&] {
        return std::make_shared<LibreOfficeShape>(
            m_document, addLineShape(*m_document, m_page, beginX, beginY, endX, endY), shared_from_this());
    });
}

std::shared_ptr<om::Shape> LibreOfficeSlide::addOval(const om::Rectangle& rectangle)
{
    return officeCall([&] {
        return std::make_shared<LibreOfficeShape>(m_document, addOvalShape(*m_document, m_page, rectangle),
                                                  shared_from_this());
    });
}

std::shared_ptr<om::Shape> LibreOfficeSlide::addTextbox(const om::Rectangle& rectangle)
{
    return officeCall([&] {
        return std::make_shared<LibreOfficeShape>(m_document, addTextboxShape(*m_document, m_page, rectangle),
                                                  shared_from_this());
    });
}

// Every shape is checked before any office call. If one is not a LibreOfficeShape, the call fails
// and nothing is grouped.
std::shared_ptr<om::Shape> LibreOfficeSlide::group(const QList<std::shared_ptr<om::Shape>>& shapes)
{
    std::vector<uno::Reference<css::drawing::XShape>> members;
    for (const std::shared_ptr<om::Shape>& shape : shapes) {
        // Only the UNO reference inside each wrapper is used; the wrappers themselves are not
        // kept.
        const auto* ours = dynamic_cast<const LibreOfficeShape*>(shape.get());
        if (!ours) {
            throw om::AutomationError(QStringLiteral("Only shapes of this presentation can be grouped."));
        }
        members.push_back(ours->unoShape());
    }
    return officeCall([&] {
        return std::make_shared<LibreOfficeShape>(m_document, groupShapes(*m_document, m_page, members),
                                                  shared_from_this());
    });
}

// Fails via UNO_QUERY_THROW if the page cannot be queried for XPresentationPage. Each call returns
// a new NotesPage over the same notes page.
std::shared_ptr<om::NotesPage> LibreOfficeSlide::notesPage()
{
    return officeCall([&] {
        const uno::Reference<css::presentation::XPresentationPage> page(m_page, uno::UNO_QUERY_THROW);
        return std::make_shared<NotesPage>(m_document, page->getNotesPage(), shared_from_this());
    });
}

// Takes the page out of the document's draw pages; this wrapper keeps its page reference
// afterwards.
void LibreOfficeSlide::remove()
{
    officeCall([&] {
        m_document->drawPages()->remove(m_page);
        m_document->markModified();
    });
}

// number is the slide's final 1-based position, checked against the current count before anything
// moves.
void LibreOfficeSlide::moveTo(int number)
{
    officeCall([&] {
        const uno::Reference<css::drawing::XDrawPages>& pages = m_document->drawPages();
        if (number < 1 || number > pages->getCount()) {
            throw om::AutomationError(
                QStringLiteral("The presentation has no slide position %1.").arg(number));
        }
        // The move commands reach the document only through its window: the controller gives the
        // view, and its frame gives the dispatch provider.
        const uno::Reference<css::frame::XController> controller =
            m_document->model()->getCurrentController();
        const uno::Reference<css::drawing::XDrawView> view(controller, uno::UNO_QUERY);
        const uno::Reference<css::frame::XDispatchProvider> provider(
            controller.is() ? controller->getFrame() : nullptr, uno::UNO_QUERY);
        if (!view.is() || !provider.is()) {
            throw om::AutomationError(QStringLiteral("The presentation has no window to move the slide in."));
        }
        // The commands act on the window's current slide, so this slide must be made current
        // first.
        view->setCurrentPage(m_page);
        // Builds the command URL by hand; Path is Complete without its five-character ".uno:"
        // prefix, so ".uno:MovePageDown" gives "MovePageDown". A command the frame cannot dispatch
        // fails the call.
        const auto run = [&](const char* command) {
            css::util::URL url;
            url.Complete = rtl::OUString::createFromAscii(command);
            url.Protocol = rtl::OUString::createFromAscii(".uno:");
            url.Path = url.Complete.copy(5);
            const uno::Reference<css::frame::XDispatch> dispatch =
                provider->queryDispatch(url, rtl::OUString(), 0);
            if (!dispatch.is()) {
                throw om::AutomationError(QStringLiteral("The office cannot move slides here."));
            }
            dispatch->dispatch(url, {});
        };
        // Goes to the top first, then moves down one step per position. For moveTo(3),
        // MovePageFirst puts the slide at 1 and two MovePageDown steps bring it to 3. For
        // moveTo(1), only MovePageFirst runs.
        run(".uno:MovePageFirst");
        for (int position = 1; position < number; ++position) {
            run(".uno:MovePageDown");
        }
        m_document->markModified();
    });
}

} // namespace deckwright::libreoffice
