#include "generator/libreoffice/LibreOfficeShape.h"

#include "generator/libreoffice/LibreOfficeTextFrame.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/text/XText.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

LibreOfficeShape::LibreOfficeShape(std::shared_ptr<OfficeDocument> document,
                                   uno::Reference<css::drawing::XShape> shape,
                                   std::shared_ptr<om::Slide> slide)
    : m_document(std::move(document)), m_shape(std::move(shape)), m_slide(std::move(slide))
{
}

QString LibreOfficeShape::name() const
{
    return officeCall([&] {
        const uno::Reference<css::container::XNamed> named(m_shape, uno::UNO_QUERY);
        return named.is() ? toQString(named->getName()) : QString();
    });
}

std::shared_ptr<om::TextFrame> LibreOfficeShape::textFrame()
{
    return officeCall([&] {
        const uno::Reference<css::text::XText> text(m_shape, uno::UNO_QUERY);
        if (!text.is()) {
            throw om::AutomationError(QStringLiteral("The shape \"%1\" holds no text.").arg(name()));
        }
        return std::make_shared<LibreOfficeTextFrame>(m_document, text, shared_from_this());
    });
}

} // namespace deckwright::libreoffice
