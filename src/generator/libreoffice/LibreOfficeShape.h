#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <memory>

namespace deckwright::libreoffice {

class OfficeDocument;

// A shape keeps the reference it was found with: names read from freshly fetched placeholder
// shapes have come back empty.
class LibreOfficeShape : public om::Shape, public std::enable_shared_from_this<LibreOfficeShape>
{
public:
    LibreOfficeShape(std::shared_ptr<OfficeDocument> document,
                     css::uno::Reference<css::drawing::XShape> shape, std::shared_ptr<om::Slide> slide);

    QString name() const override;
    // Fails when the shape holds no text, as a picture or a line does.
    std::shared_ptr<om::TextFrame> textFrame() override;
    std::shared_ptr<om::Slide> parent() override { return m_slide; }
    om::Rectangle rectangle() override;
    void setRectangle(const om::Rectangle& rectangle) override;
    bool hasTable() override;
    std::shared_ptr<om::Table> table() override;
    // A text shape with the original's place, text and look of its text (font, colour, size,
    // margins, anchoring); made anew, since the office offers no copy of a single shape.
    std::shared_ptr<om::Shape> duplicate() override;

    const css::uno::Reference<css::drawing::XShape>& unoShape() const { return m_shape; }

private:
    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::drawing::XShape> m_shape;
    std::shared_ptr<om::Slide> m_slide;
};

} // namespace deckwright::libreoffice
