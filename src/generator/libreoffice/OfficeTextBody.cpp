#include "generator/libreoffice/OfficeTextBody.h"

#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/FontFamily.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <vector>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

const rtl::OUString kPlainBullet(u'\u2022');

// Puts `value` under `name` in a numbering level's settings, adding the entry when missing.
void setLevelSetting(uno::Sequence<css::beans::PropertyValue>& level, const char* name, const uno::Any& value)
{
    const rtl::OUString wanted = rtl::OUString::createFromAscii(name);
    css::beans::PropertyValue* settings = level.getArray();
    for (sal_Int32 i = 0; i < level.getLength(); ++i) {
        if (settings[i].Name == wanted) {
            settings[i].Value = value;
            return;
        }
    }
    const sal_Int32 size = level.getLength();
    level.realloc(size + 1);
    level.getArray()[size] =
        css::beans::PropertyValue(wanted, 0, value, css::beans::PropertyState_DIRECT_VALUE);
}

} // namespace

OfficeTextBody::OfficeTextBody(std::shared_ptr<OfficeDocument> document,
                               uno::Reference<css::text::XText> text, std::shared_ptr<om::TextFrame> frame)
    : m_document(std::move(document)), m_text(std::move(text)), m_frame(std::move(frame))
{
}

QString OfficeTextBody::read()
{
    return toQString(m_text->getString());
}

void OfficeTextBody::replaceAll(const QString& officeText)
{
    m_cursorState = {};
    m_text->setString(toOUString(officeText));
}

void OfficeTextBody::ensureCursor()
{
    if (m_cursor.is()) {
        return;
    }
    m_cursor = m_text->createTextCursor();
    m_cursorProperties.set(m_cursor, uno::UNO_QUERY_THROW);
    m_cursorMultiProperties.set(m_cursor, uno::UNO_QUERY_THROW);
    // A new cursor selects the whole text.
    m_cursorState = {};
}

void OfficeTextBody::select(OfficeSpan span, int textLength)
{
    ensureCursor();
    const std::vector<CursorMove> moves = planCursorMoves(span, textLength, m_cursorState);
    // Should a move fail half way, nothing is known about the cursor any more.
    m_cursorState = {};
    for (const CursorMove& move : moves) {
        switch (move.kind) {
        case CursorMove::Kind::ToStart:
            m_cursor->gotoStart(move.expand);
            break;
        case CursorMove::Kind::ToEnd:
            m_cursor->gotoEnd(move.expand);
            break;
        case CursorMove::Kind::Left:
            m_cursor->goLeft(sal_Int16(move.count), move.expand);
            break;
        case CursorMove::Kind::Right:
            m_cursor->goRight(sal_Int16(move.count), move.expand);
            break;
        }
    }
    m_cursorState.selection = span;
}

void OfficeTextBody::insert(const QString& officeText, int atOffset)
{
    ensureCursor();
    m_cursorState = {};
    m_text->insertString(uno::Reference<css::text::XTextRange>(m_cursor.get()), toOUString(officeText), true);
    const int end = atOffset + int(officeText.size());
    m_cursorState.selection = OfficeSpan{end, end};
}

void OfficeTextBody::setProperties(std::initializer_list<std::pair<const char*, uno::Any>> properties)
{
    ensureCursor();
    if (properties.size() == 1) {
        m_cursorProperties->setPropertyValue(rtl::OUString::createFromAscii(properties.begin()->first),
                                             properties.begin()->second);
        return;
    }
    uno::Sequence<rtl::OUString> names(sal_Int32(properties.size()));
    uno::Sequence<uno::Any> values(sal_Int32(properties.size()));
    sal_Int32 i = 0;
    for (const auto& [name, value] : properties) {
        names.getArray()[i] = rtl::OUString::createFromAscii(name);
        values.getArray()[i] = value;
        ++i;
    }
    m_cursorMultiProperties->setPropertyValues(names, values);
}

uno::Reference<css::container::XIndexReplace> OfficeTextBody::plainBulletRules()
{
    if (m_plainBulletRules.is()) {
        return m_plainBulletRules;
    }
    ensureCursor();
    uno::Reference<css::container::XIndexReplace> rules(
        m_cursorProperties->getPropertyValue("NumberingRules"), uno::UNO_QUERY_THROW);
    uno::Sequence<css::beans::PropertyValue> level;
    rules->getByIndex(0) >>= level;
    setLevelSetting(level, "NumberingType", uno::Any(css::style::NumberingType::CHAR_SPECIAL));
    setLevelSetting(level, "BulletChar", uno::Any(kPlainBullet));
    // The bullet character is one of an ordinary text font. Left in a symbol font such as the
    // Wingdings that presentations often carry, it would be stored as that font's character
    // at the same code, a pair of scissors, and come back so from the saved file.
    css::awt::FontDescriptor font;
    font.Name = "Arial";
    font.Family = css::awt::FontFamily::SWISS;
    setLevelSetting(level, "BulletFont", uno::Any(font));
    rules->replaceByIndex(0, uno::Any(level));
    m_plainBulletRules = rules;
    return m_plainBulletRules;
}

} // namespace deckwright::libreoffice
