#pragma once

#include "generator/libreoffice/CursorMoves.h"
#include "generator/libreoffice/TextPositionMap.h"

#include <QString>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace deckwright::om {
class TextFrame;
enum class ParagraphAlignment;
} // namespace deckwright::om

namespace deckwright::libreoffice {

class OfficeDocument;

// The text of one shape as every range of it reaches it: the office's text object and one
// cursor that all the ranges share.
//
// Every call crosses the connection, and every change makes the office rebuild the shape, so
// the body saves both: it remembers where its cursor stands and which bullet it last gave a
// paragraph, and skips moves and settings that would change nothing. Changes made through
// ranges collect while the shape is locked and reach the shape together when the whole text is
// read (for a long text, only once it has grown by a quarter since) or written, and at the latest
// when the last range is released; writing a statement reads the whole text after every line, so
// the user still sees the lines arrive one by one. While the shape is locked the body also knows
// its text without fetching it.
class OfficeTextBody
{
public:
    enum class Bullet { Plain, None };

    OfficeTextBody(std::shared_ptr<OfficeDocument> document, css::uno::Reference<css::text::XText> text,
                   std::shared_ptr<om::TextFrame> frame);
    ~OfficeTextBody();
    OfficeTextBody(const OfficeTextBody&) = delete;
    OfficeTextBody& operator=(const OfficeTextBody&) = delete;

    OfficeDocument& document() { return *m_document; }
    std::shared_ptr<om::TextFrame> frame() const { return m_frame; }

    // The office's text as it stands now, one LF between paragraphs.
    QString read();
    // The same, but while the shape is locked for the body's changes, from what the body last
    // read and wrote: nobody else writes through the office's text object then.
    QString currentText();
    // Hands collected changes on to the shape.
    void commit();
    // Hands collected changes on to the shape when the text is short, or has grown by a quarter
    // since they were last handed on.
    void commitWhenGrown();
    // Replaces all of the text.
    void replaceAll(const QString& officeText);

    // The operations below work on `span` of a text that is `textLength` units long.

    // Writes over the span; returns the new length of the text.
    int insert(OfficeSpan span, int textLength, const QString& officeText);
    // Bullet of the paragraphs at the span: the plain round bullet, or none.
    void setBullet(OfficeSpan span, int textLength, Bullet bullet);
    // Makes the paragraphs' bullet, where visible, the plain round one.
    void setPlainBulletType(OfficeSpan span, int textLength);
    void setCharHeight(OfficeSpan span, int textLength, float points);
    void setParagraphAdjust(OfficeSpan span, int textLength, om::ParagraphAlignment alignment);
    // Makes the paragraphs items of a list numbered 1, 2, 3, ... with "." or ")" after the number.
    void setNumbering(OfficeSpan span, int textLength, bool parenthesis);
    void setCharBold(OfficeSpan span, int textLength, bool bold);
    void setCharItalic(OfficeSpan span, int textLength, bool italic);

private:
    struct KnownBullet
    {
        OfficeSpan span;
        Bullet bullet = Bullet::None;
    };

    void beginChange();
    void select(OfficeSpan span, int textLength);
    // Sets properties of the selection; `properties` must be sorted by name.
    void setProperties(std::initializer_list<std::pair<const char*, css::uno::Any>> properties);
    css::uno::Reference<css::container::XIndexReplace> plainBulletRules();
    css::uno::Reference<css::container::XIndexReplace> noBulletRules();
    css::uno::Reference<css::container::XIndexReplace> numberedRules(bool parenthesis);

    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::text::XText> m_text;
    std::shared_ptr<om::TextFrame> m_frame;
    css::uno::Reference<css::text::XTextCursor> m_cursor;
    css::uno::Reference<css::beans::XPropertySet> m_cursorProperties;
    css::uno::Reference<css::beans::XMultiPropertySet> m_cursorMultiProperties;
    css::uno::Reference<css::document::XActionLockable> m_lockable;
    bool m_locked = false;
    CursorState m_cursorState;
    // The bullet the body itself gave the paragraph at this span, with nothing written since but
    // text at that span (which makes the new paragraphs take the same bullet).
    std::optional<KnownBullet> m_knownBullet;
    // The text as last read or written; trusted while the shape is locked, forgotten on commit.
    std::optional<QString> m_knownText;
    // The length of the text when changes were last handed on, as far as it was known then.
    qsizetype m_committedLength = 0;
    css::uno::Reference<css::container::XIndexReplace> m_plainBulletRules;
    css::uno::Reference<css::container::XIndexReplace> m_noBulletRules;
    css::uno::Reference<css::container::XIndexReplace> m_numberedRules[2];
};

} // namespace deckwright::libreoffice
