#pragma once

#include "generator/libreoffice/CursorMoves.h"
#include "generator/libreoffice/TextPositionMap.h"

#include <QString>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <initializer_list>
#include <memory>
#include <utility>

namespace deckwright::om {
class TextFrame;
}

namespace deckwright::libreoffice {

class OfficeDocument;

// The text of one shape as every range of it reaches it: the office's text object and one
// cursor that all the ranges share. Each call crosses the connection, so the body remembers
// where the cursor stands and moves it no more than needed.
class OfficeTextBody
{
public:
    OfficeTextBody(std::shared_ptr<OfficeDocument> document, css::uno::Reference<css::text::XText> text,
                   std::shared_ptr<om::TextFrame> frame);

    OfficeDocument& document() { return *m_document; }
    std::shared_ptr<om::TextFrame> frame() const { return m_frame; }

    // The office's text as it stands now, one LF between paragraphs.
    QString read();
    // Replaces all of the text.
    void replaceAll(const QString& officeText);

    // Selects `span` of a text that is `textLength` units long.
    void select(OfficeSpan span, int textLength);
    // Writes over the selection; afterwards the cursor stands right after the written text.
    void insert(const QString& officeText, int atOffset);
    // Sets properties of the selection; `properties` must be sorted by name.
    void setProperties(std::initializer_list<std::pair<const char*, css::uno::Any>> properties);

    // Numbering rules whose first level draws a plain round bullet, made once from the rules of
    // the paragraph at the selection, so that the shape keeps its other levels and indents.
    css::uno::Reference<css::container::XIndexReplace> plainBulletRules();

private:
    void ensureCursor();

    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::text::XText> m_text;
    std::shared_ptr<om::TextFrame> m_frame;
    css::uno::Reference<css::text::XTextCursor> m_cursor;
    css::uno::Reference<css::beans::XPropertySet> m_cursorProperties;
    css::uno::Reference<css::beans::XMultiPropertySet> m_cursorMultiProperties;
    CursorState m_cursorState;
    css::uno::Reference<css::container::XIndexReplace> m_plainBulletRules;
};

} // namespace deckwright::libreoffice
