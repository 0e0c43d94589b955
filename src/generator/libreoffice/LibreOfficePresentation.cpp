#include "generator/libreoffice/LibreOfficePresentation.h"

#include "generator/libreoffice/LibreOfficeSlide.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

LibreOfficePresentation::LibreOfficePresentation(std::shared_ptr<OfficeDocument> document)
    : m_document(std::move(document))
{
}

std::shared_ptr<om::Slide> LibreOfficePresentation::slide(int number)
{
    return officeCall([&] {
        const uno::Reference<css::drawing::XDrawPages>& pages = m_document->drawPages();
        const sal_Int32 count = pages->getCount();
        if (number < 1 || number > count) {
            throw om::AutomationError(
                QStringLiteral("The presentation has no slide %1; it has %2.").arg(number).arg(count));
        }
        const uno::Reference<css::drawing::XDrawPage> page(pages->getByIndex(number - 1),
                                                           uno::UNO_QUERY_THROW);
        return std::make_shared<LibreOfficeSlide>(m_document, page);
    });
}

} // namespace deckwright::libreoffice
