#include "generator/libreoffice/OfficeTextBody.h"

#include "generator/ObjectModel.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/FontFamily.hpp>
#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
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

// Whether the office's text will surely read exactly as `officeText` was written: ordinary
// characters, TABs and LFs (one per paragraph break) do. For other control and separator
// characters the text is fetched anew rather than trusted; the office kept the ones tried
// (U+2028, U+2029, VT) as written, but a wrong guess would put the following ranges in the
// wrong place.
bool keptAsWritten(const QString& officeText)
{
    for (const QChar c : officeText) {
        const bool control = c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n');
        const bool separator =
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
        if (control || separator || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

OfficeTextBody::OfficeTextBody(std::shared_ptr<OfficeDocument> document,
                               uno::Reference<css::text::XText> text, std::shared_ptr<om::TextFrame> frame)
    : m_document(std::move(document)), m_text(std::move(text)), m_frame(std::move(frame))
{
}

OfficeTextBody::~OfficeTextBody()
{
    try {
        commit();
    } catch (...) {
        // The office or the document is gone; there is nothing left to hand the changes to.
    }
}

QString OfficeTextBody::read()
{
    m_knownText = toQString(m_text->getString());
    return *m_knownText;
}

QString OfficeTextBody::currentText()
{
    return m_locked && m_knownText ? *m_knownText : read();
}

void OfficeTextBody::beginChange()
{
    if (m_locked) {
        return;
    }
    if (!m_lockable.is()) {
        m_lockable.set(m_text, uno::UNO_QUERY);
    }
    if (m_lockable.is()) {
        m_lockable->addActionLock();
        m_locked = true;
    }
}

void OfficeTextBody::commit()
{
    m_committedLength = m_knownText ? m_knownText->size() : 0;
    // Once the shape is open to others again, its text is fetched anew.
    m_knownText.reset();
    if (!m_locked) {
        return;
    }
    m_locked = false;
    m_lockable->removeActionLock();
}

void OfficeTextBody::commitWhenGrown()
{
    // Handing changes on makes the office lay out the shape's whole text again. Done after every
    // line of a statement, that costs time growing with the square of its length: 2,000 lines
    // took minutes. Done only once the text has grown by a quarter, all the layouts together cost
    // about as much as five layouts of the finished text, while the lines of an ordinary
    // statement, short enough to be handed on every time, still arrive one by one.
    constexpr qsizetype kAlwaysCommittedLength = 4096;
    if (m_locked && m_knownText && m_knownText->size() > kAlwaysCommittedLength &&
        m_knownText->size() - m_committedLength < m_committedLength / 4) {
        return;
    }
    commit();
}

void OfficeTextBody::replaceAll(const QString& officeText)
{
    commit();
    m_committedLength = 0;
    m_cursorState = {};
    m_knownBullet.reset();
    m_knownText.reset();
    m_text->setString(toOUString(officeText));
}

void OfficeTextBody::select(OfficeSpan span, int textLength)
{
    if (!m_cursor.is()) {
        m_cursor = m_text->createTextCursor();
        m_cursorProperties.set(m_cursor, uno::UNO_QUERY_THROW);
        m_cursorMultiProperties.set(m_cursor, uno::UNO_QUERY_THROW);
        m_cursorState = {}; // a new cursor selects the whole text
    }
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

int OfficeTextBody::insert(OfficeSpan span, int textLength, const QString& officeText)
{
    beginChange();
    select(span, textLength);
    const std::optional<KnownBullet> before = m_knownBullet;
    std::optional<QString> text = std::move(m_knownText);
    m_cursorState = {};
    m_knownBullet.reset();
    m_knownText.reset();
    m_text->insertString(uno::Reference<css::text::XTextRange>(m_cursor.get()), toOUString(officeText), true);
    if (text && text->size() == textLength && keptAsWritten(officeText)) {
        m_knownText = text->replace(span.begin, span.length(), officeText);
    }

    // The cursor now stands right after the written text, in a paragraph that took its bullet
    // from the paragraph written into.
    const int end = span.begin + int(officeText.size());
    m_cursorState.selection = OfficeSpan{end, end};
    if (before && before->span == span) {
        m_knownBullet = KnownBullet{{end, end}, before->bullet};
    }
    return textLength - span.length() + int(officeText.size());
}

void OfficeTextBody::setBullet(OfficeSpan span, int textLength, Bullet bullet)
{
    if (m_knownBullet && m_knownBullet->span == span && m_knownBullet->bullet == bullet) {
        return;
    }
    beginChange();
    select(span, textLength);
    m_knownBullet.reset();
    if (bullet == Bullet::Plain) {
        const auto rules = plainBulletRules();
        setProperties({{"NumberingIsNumber", uno::Any(true)},
                       {"NumberingLevel", uno::Any(sal_Int16(0))},
                       {"NumberingRules", uno::Any(rules)}});
    } else {
        // A hidden bullet leaves the paragraph where the template's indents put it, as in the
        // presentation program the generator was written for: the paragraph stays on the list's
        // first level, whose bullet is no character at all. Taken out of the list (level -1), it
        // would lose the indents and its wrapped lines would start at the shape's left edge, left
        // of the points' text. NumberingIsNumber false alone comes back as a bullet after the
        // presentation is saved and reloaded; a level whose type is "none" does not.
        setProperties({{"NumberingIsNumber", uno::Any(true)},
                       {"NumberingLevel", uno::Any(sal_Int16(0))},
                       {"NumberingRules", uno::Any(noBulletRules())}});
    }
    m_knownBullet = KnownBullet{span, bullet};
}

void OfficeTextBody::setPlainBulletType(OfficeSpan span, int textLength)
{
    if (m_knownBullet && m_knownBullet->span == span && m_knownBullet->bullet == Bullet::Plain) {
        return;
    }
    beginChange();
    select(span, textLength);
    setProperties({{"NumberingRules", uno::Any(plainBulletRules())}});
}

void OfficeTextBody::setCharHeight(OfficeSpan span, int textLength, float points)
{
    beginChange();
    select(span, textLength);
    setProperties({{"CharHeight", uno::Any(points)}});
}

void OfficeTextBody::setParagraphAdjust(OfficeSpan span, int textLength, om::ParagraphAlignment alignment)
{
    // The values of the office's ParagraphAdjust: left 0, right 1, centre 3.
    const sal_Int16 adjust = alignment == om::ParagraphAlignment::Right    ? 1
                             : alignment == om::ParagraphAlignment::Center ? 3
                                                                           : 0;
    beginChange();
    select(span, textLength);
    setProperties({{"ParaAdjust", uno::Any(adjust)}});
}

void OfficeTextBody::setNumbering(OfficeSpan span, int textLength, bool parenthesis)
{
    beginChange();
    select(span, textLength);
    // The paragraphs written after this one take its numbering, so what was known of the
    // bullet at this place no longer holds.
    m_knownBullet.reset();
    const auto rules = numberedRules(parenthesis);
    setProperties({{"NumberingIsNumber", uno::Any(true)},
                   {"NumberingLevel", uno::Any(sal_Int16(0))},
                   {"NumberingRules", uno::Any(rules)}});
}

void OfficeTextBody::setCharBold(OfficeSpan span, int textLength, bool bold)
{
    beginChange();
    select(span, textLength);
    setProperties(
        {{"CharWeight", uno::Any(bold ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL)}});
}

void OfficeTextBody::setCharItalic(OfficeSpan span, int textLength, bool italic)
{
    beginChange();
    select(span, textLength);
    setProperties(
        {{"CharPosture", uno::Any(italic ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE)}});
}

void OfficeTextBody::setProperties(std::initializer_list<std::pair<const char*, uno::Any>> properties)
{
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

// Numbering rules whose first level draws a plain round bullet, made once from the rules of the
// paragraph at the selection, so that the shape keeps its other levels and its indents.
uno::Reference<css::container::XIndexReplace> OfficeTextBody::plainBulletRules()
{
    if (m_plainBulletRules.is()) {
        return m_plainBulletRules;
    }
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

// The same rules with no bullet on their first level, so a sub-point keeps the points' indents.
uno::Reference<css::container::XIndexReplace> OfficeTextBody::noBulletRules()
{
    if (m_noBulletRules.is()) {
        return m_noBulletRules;
    }
    uno::Reference<css::container::XIndexReplace> rules(
        m_cursorProperties->getPropertyValue("NumberingRules"), uno::UNO_QUERY_THROW);
    uno::Sequence<css::beans::PropertyValue> level;
    rules->getByIndex(0) >>= level;
    setLevelSetting(level, "NumberingType", uno::Any(css::style::NumberingType::NUMBER_NONE));
    rules->replaceByIndex(0, uno::Any(level));
    m_noBulletRules = rules;
    return m_noBulletRules;
}

// The same rules numbering their first level in Arabic figures, as a presentation program's
// numbered list does; the template's indents stay.
uno::Reference<css::container::XIndexReplace> OfficeTextBody::numberedRules(bool parenthesis)
{
    uno::Reference<css::container::XIndexReplace>& cached = m_numberedRules[parenthesis ? 1 : 0];
    if (cached.is()) {
        return cached;
    }
    uno::Reference<css::container::XIndexReplace> rules(
        m_cursorProperties->getPropertyValue("NumberingRules"), uno::UNO_QUERY_THROW);
    uno::Sequence<css::beans::PropertyValue> level;
    rules->getByIndex(0) >>= level;
    setLevelSetting(level, "NumberingType", uno::Any(css::style::NumberingType::ARABIC));
    setLevelSetting(level, "Prefix", uno::Any(rtl::OUString()));
    setLevelSetting(level, "Suffix", uno::Any(rtl::OUString::createFromAscii(parenthesis ? ")" : ".")));
    setLevelSetting(level, "StartWith", uno::Any(sal_Int16(1)));
    rules->replaceByIndex(0, uno::Any(level));
    cached = rules;
    return cached;
}

} // namespace deckwright::libreoffice
