/*
 * Wraps an office document model. Its draw pages are fetched on first request and kept. Marking
 * the document modified goes through the model's modifiable interface when the model offers one
 * and does nothing otherwise.
 */
#include "generator/libreoffice/OfficeDocument.h"

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <utility>

namespace deckwright::libreoffice {

OfficeDocument::OfficeDocument(css::uno::Reference<css::frame::XModel> model)
    : m_model(std::move(model)), m_modifiable(m_model, css::uno::UNO_QUERY)
{
}

const css::uno::Reference<css::drawing::XDrawPages>& OfficeDocument::drawPages()
{
    if (!m_drawPages.is()) {
        // UNO_QUERY_THROW throws if the model supplies no draw pages; once fetched, the pages are
        // reused by later calls.
        m_drawPages =
            css::uno::Reference<css::drawing::XDrawPagesSupplier>(m_model, css::uno::UNO_QUERY_THROW)
                ->getDrawPages();
    }
    return m_drawPages;
}

void OfficeDocument::markModified()
{
    if (!m_modifiable.is()) {
        return;
    }
    m_modifiable->setModified(true);
}

} // namespace deckwright::libreoffice
