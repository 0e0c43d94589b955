/*
 * Builds a text frame's whole-text range. Each call to textRange() wraps the frame's office text
 * in a new OfficeTextBody that points back to this frame, then returns the range that spans all of
 * that text.
 */
#include "generator/libreoffice/LibreOfficeTextFrame.h"

#include "generator/libreoffice/LibreOfficeTextRange.h"
#include "generator/libreoffice/OfficeTextBody.h"

#include <utility>

namespace deckwright::libreoffice {

LibreOfficeTextFrame::LibreOfficeTextFrame(std::shared_ptr<OfficeDocument> document,
                                           css::uno::Reference<css::text::XText> text,
                                           std::shared_ptr<om::Shape> shape)
    : m_document(std::move(document)), m_text(std::move(text)), m_shape(std::move(shape))
{
}

std::shared_ptr<om::TextRange> LibreOfficeTextFrame::textRange()
{
    // shared_from_this() works only when this frame is already owned by a std::shared_ptr;
    // otherwise it throws std::bad_weak_ptr. A fresh body is made on every call, so ranges from
    // separate textRange() calls do not share a body.
    auto body = std::make_shared<OfficeTextBody>(m_document, m_text, shared_from_this());
    return LibreOfficeTextRange::whole(std::move(body));
}

} // namespace deckwright::libreoffice
