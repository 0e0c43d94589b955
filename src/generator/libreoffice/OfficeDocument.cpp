#include "generator/libreoffice/OfficeDocument.h"

#include <utility>

namespace deckwright::libreoffice {

OfficeDocument::OfficeDocument(css::uno::Reference<css::frame::XModel> model)
    : m_model(std::move(model)), m_modifiable(m_model, css::uno::UNO_QUERY)
{
}

void OfficeDocument::markModified()
{
    if (m_markedModified || !m_modifiable.is()) {
        return;
    }
    m_modifiable->setModified(true);
    m_markedModified = true;
}

} // namespace deckwright::libreoffice
