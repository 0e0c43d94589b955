/*
 * Declares the model's text frame over an office XText. It keeps the document, the office text and
 * the owning shape, and it hands out text ranges whose body refers back to the frame.
 */
#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <memory>

namespace deckwright::libreoffice {

class OfficeDocument;
class OfficeTextBody;

// enable_shared_from_this is needed because textRange() hands the body a shared pointer to this
// frame, so frames must be created through a std::shared_ptr.
class LibreOfficeTextFrame : public om::TextFrame, public std::enable_shared_from_this<LibreOfficeTextFrame>
{
public:
    LibreOfficeTextFrame(std::shared_ptr<OfficeDocument> document, css::uno::Reference<css::text::XText> text,
                         std::shared_ptr<om::Shape> shape);

    // The whole text; every range reached from it shares one office cursor.
    std::shared_ptr<om::TextRange> textRange() override;
    // Returns the shape given at construction; the frame never changes it.
    std::shared_ptr<om::Shape> parent() override { return m_shape; }

private:
    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::text::XText> m_text;
    std::shared_ptr<om::Shape> m_shape;
};

} // namespace deckwright::libreoffice
