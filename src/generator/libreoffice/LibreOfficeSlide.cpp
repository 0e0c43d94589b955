#include "generator/libreoffice/LibreOfficeSlide.h"

#include "generator/libreoffice/LibreOfficeShape.h"
#include "generator/libreoffice/LibreOfficeTable.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawView.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

LibreOfficeSlide::LibreOfficeSlide(std::shared_ptr<OfficeDocument> document,
                                   uno::Reference<css::drawing::XDrawPage> page)
    : m_document(std::move(document)), m_page(std::move(page))
{
}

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
        return std::make_shared<LibreOfficeShape>(m_document, shape, shared_from_this());
    });
}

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

std::shared_ptr<om::Shape> LibreOfficeSlide::addTable(int rows, int columns, const om::Rectangle& rectangle)
{
    return officeCall([&] {
        const uno::Reference<css::drawing::XShapes> shapes(m_page, uno::UNO_QUERY_THROW);
        return std::make_shared<LibreOfficeShape>(
            m_document, addTableShape(*m_document, shapes, rows, columns, rectangle), shared_from_this());
    });
}

} // namespace deckwright::libreoffice
