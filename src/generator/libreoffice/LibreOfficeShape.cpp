#include "generator/libreoffice/LibreOfficeShape.h"

#include "generator/libreoffice/LibreOfficeTable.h"
#include "generator/libreoffice/LibreOfficeTextFrame.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

// The look of a template's points is set on its paragraphs, not on the shape: the bullet's
// character, colour and size in the paragraph's numbering rules, the text's colour and size,
// indents, spacing and tab stops. The copy takes them from the original's first paragraph into
// a paragraph of its own, which the text written later keeps as the shape's first paragraph, so
// the points written into it look like the body's. (Set on the empty copy as a shape, the office
// forgets them once text arrives.)
void copyFirstParagraphLook(const uno::Reference<css::drawing::XShape>& original,
                            const uno::Reference<css::drawing::XShape>& copyShape)
{
    const uno::Reference<css::text::XText> text(copyShape, uno::UNO_QUERY);
    if (!text.is()) {
        return;
    }
    text->setString(rtl::OUString(u' '));
    const uno::Reference<css::text::XTextCursor> cursor = text->createTextCursor();
    cursor->gotoStart(false);
    cursor->gotoEnd(true);
    const uno::Reference<css::beans::XPropertySet> copy(cursor, uno::UNO_QUERY_THROW);
    const uno::Reference<css::container::XEnumerationAccess> paragraphs(original, uno::UNO_QUERY);
    if (!paragraphs.is()) {
        return;
    }
    const uno::Reference<css::container::XEnumeration> each = paragraphs->createEnumeration();
    const uno::Reference<css::beans::XPropertySet> first(
        each->hasMoreElements() ? each->nextElement() : uno::Any(), uno::UNO_QUERY);
    if (!first.is()) {
        return;
    }
    // The type's look is read from the paragraph's first stretch of text: the paragraph as a
    // whole reports no colour when its line end is drawn in another.
    uno::Reference<css::beans::XPropertySet> firstText = first;
    const uno::Reference<css::container::XEnumerationAccess> portions(first, uno::UNO_QUERY);
    if (portions.is()) {
        const uno::Reference<css::container::XEnumeration> portion = portions->createEnumeration();
        if (portion->hasMoreElements()) {
            firstText.set(portion->nextElement(), uno::UNO_QUERY);
        }
    }
    const auto take = [&](const uno::Reference<css::beans::XPropertySet>& from, const char* name) {
        const rtl::OUString property = rtl::OUString::createFromAscii(name);
        try {
            if (from.is() && from->getPropertySetInfo()->hasPropertyByName(property)) {
                const uno::Any value = from->getPropertyValue(property);
                if (value.hasValue()) {
                    copy->setPropertyValue(property, value);
                }
            }
        } catch (const uno::Exception&) {
            // A look the copy cannot take leaves it with the office's own.
        }
    };
    for (const char* name : {"NumberingRules", "NumberingLevel", "NumberingIsNumber", "ParaLeftMargin",
                             "ParaFirstLineIndent", "ParaTopMargin", "ParaBottomMargin", "ParaTabStops"}) {
        take(first, name);
    }
    for (const char* name : {"CharColor", "CharHeight", "CharFontName", "CharWeight"}) {
        take(firstText, name);
    }
}

} // namespace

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

om::Rectangle LibreOfficeShape::rectangle()
{
    return officeCall([&] {
        const css::awt::Point at = m_shape->getPosition();
        const css::awt::Size size = m_shape->getSize();
        return om::Rectangle{pointsOfHundredthMillimetres(at.X), pointsOfHundredthMillimetres(at.Y),
                             pointsOfHundredthMillimetres(size.Width),
                             pointsOfHundredthMillimetres(size.Height)};
    });
}

void LibreOfficeShape::setRectangle(const om::Rectangle& rectangle)
{
    officeCall([&] {
        // A text shape that grows with its text would undo a height made smaller.
        const uno::Reference<css::beans::XPropertySet> properties(m_shape, uno::UNO_QUERY);
        if (properties.is() && properties->getPropertySetInfo()->hasPropertyByName("TextAutoGrowHeight")) {
            properties->setPropertyValue("TextAutoGrowHeight", uno::Any(false));
        }
        m_shape->setPosition(css::awt::Point(hundredthMillimetresOfPoints(rectangle.left),
                                             hundredthMillimetresOfPoints(rectangle.top)));
        m_shape->setSize(css::awt::Size(hundredthMillimetresOfPoints(rectangle.width),
                                        hundredthMillimetresOfPoints(rectangle.height)));
        m_document->markModified();
    });
}

bool LibreOfficeShape::hasTable()
{
    return officeCall([&] { return m_shape->getShapeType() == "com.sun.star.drawing.TableShape"; });
}

std::shared_ptr<om::Table> LibreOfficeShape::table()
{
    return officeCall([&]() -> std::shared_ptr<om::Table> {
        if (!hasTable()) {
            throw om::AutomationError(QStringLiteral("The shape \"%1\" holds no table.").arg(name()));
        }
        return std::make_shared<LibreOfficeTable>(m_document, m_shape, m_slide);
    });
}

std::shared_ptr<om::Shape> LibreOfficeShape::duplicate()
{
    return officeCall([&] {
        const uno::Reference<css::container::XChild> child(m_shape, uno::UNO_QUERY_THROW);
        const uno::Reference<css::drawing::XShapes> page(child->getParent(), uno::UNO_QUERY_THROW);
        const uno::Reference<css::lang::XMultiServiceFactory> factory(m_document->model(),
                                                                      uno::UNO_QUERY_THROW);
        const uno::Reference<css::drawing::XShape> copy(
            factory->createInstance("com.sun.star.drawing.TextShape"), uno::UNO_QUERY_THROW);
        page->add(copy);
        copy->setPosition(m_shape->getPosition());
        copy->setSize(m_shape->getSize());
        const uno::Reference<css::beans::XPropertySet> from(m_shape, uno::UNO_QUERY_THROW);
        const uno::Reference<css::beans::XPropertySet> to(copy, uno::UNO_QUERY_THROW);
        const uno::Reference<css::beans::XPropertySetInfo> fromInfo = from->getPropertySetInfo();
        const uno::Reference<css::beans::XPropertySetInfo> toInfo = to->getPropertySetInfo();
        for (const char* name :
             {"CharFontName", "CharColor", "CharHeight", "CharWeight", "ParaLeftMargin",
              "ParaFirstLineIndent", "TextLeftDistance", "TextRightDistance", "TextUpperDistance",
              "TextLowerDistance", "TextVerticalAdjust", "TextWordWrap", "TextFitToSize", "NumberingRules"}) {
            const rtl::OUString property = rtl::OUString::createFromAscii(name);
            if (fromInfo->hasPropertyByName(property) && toInfo->hasPropertyByName(property)) {
                try {
                    to->setPropertyValue(property, from->getPropertyValue(property));
                } catch (const uno::Exception&) {
                    // A look the copy cannot take leaves it with the office's own.
                }
            }
        }
        to->setPropertyValue("TextAutoGrowHeight", uno::Any(false));
        copyFirstParagraphLook(m_shape, copy);
        m_document->markModified();
        return std::make_shared<LibreOfficeShape>(m_document, copy, m_slide);
    });
}

} // namespace deckwright::libreoffice
