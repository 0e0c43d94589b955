/*
 * Holds a shape's text as paragraphs with per-character sizes and bold and italic flags, plus the
 * same text joined with CR LF. span turns a 1-based position and length in that CR LF text into a
 * range of units, where each character is one unit and each paragraph break one more; every other
 * method takes such unit ranges. replace edits the paragraphs and also patches the joined text and
 * unit count, so text, textOf and unitCount stay in step. cursorAt and span share a hint, the
 * paragraph last found and its first unit, so nearby lookups need not walk from the first
 * paragraph.
 */
#include "generator/pptx/TextBody.h"

#include "generator/ObjectModel.h"

#include <QRegularExpression>
#include <algorithm>

namespace deckwright::pptx {
namespace {

// CR LF is tried first so it counts as one break: "a\r\n" gives "a" and an empty paragraph, and
// empty text gives one empty paragraph.
QStringList splitParagraphs(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QList<float> unsetSizes(qsizetype count)
{
    // 0 stands for no size of its own; writeParagraphRuns then keeps the template run's size.
    return QList<float>(count, 0.0f);
}

// A per-character flag list as long as the paragraph's text, so that it can be cut with it.
QList<bool> flagsOf(const Paragraph& paragraph, QList<bool> Paragraph::*flags)
{
    // For text "abc" with bold [true], this gives [true, false, false]; longer lists are cut to
    // the text.
    QList<bool> result = (paragraph.*flags).mid(0, paragraph.text.size());
    result.resize(paragraph.text.size(), false);
    return result;
}

} // namespace

// Gives 0 when there are no sizes or any two differ: {12, 12, 14} gives 0.
float Paragraph::uniformSize() const
{
    if (sizes.isEmpty()) {
        return 0.0f;
    }
    for (const float size : sizes) {
        if (size != sizes.first()) {
            return 0.0f;
        }
    }
    return sizes.first();
}

TextBody::TextBody(const QString& text, float templateSize)
{
    for (const QString& piece : splitParagraphs(text)) {
        Paragraph paragraph;
        paragraph.text = piece;
        paragraph.bulletVisible = true;
        // Bold and italic stay empty lists here, which flagsOf reads as all false.
        paragraph.sizes = QList<float>(piece.size(), templateSize);
        m_paragraphs.append(paragraph);
    }
    m_text = paragraphTexts().join(QStringLiteral("\r\n"));
    // A break is two characters in m_text but one unit: "ab\ncd" gives "ab\r\ncd", 6 characters
    // and 5 units.
    m_units = int(m_text.size()) - int(m_paragraphs.size() - 1);
}

TextBody::TextBody(QList<Paragraph> paragraphs) : m_paragraphs(std::move(paragraphs))
{
    // Keeps at least one paragraph, which cursorAt's fallback and replace's indexing rely on.
    if (m_paragraphs.isEmpty()) {
        m_paragraphs.append(Paragraph{});
    }
    m_text = paragraphTexts().join(QStringLiteral("\r\n"));
    m_units = int(m_text.size()) - int(m_paragraphs.size() - 1);
}

QStringList TextBody::paragraphTexts() const
{
    QStringList texts;
    for (const Paragraph& paragraph : m_paragraphs) {
        texts.append(paragraph.text);
    }
    return texts;
}

QString TextBody::text() const
{
    return m_text;
}

int TextBody::unitCount() const
{
    return m_units;
}

std::pair<int, int> TextBody::span(int start, int length) const
{
    // A length of -1 asks for the single unit at start; a lower length, or a start before 1,
    // throws.
    if (start < 1 || length < -1) {
        throw om::AutomationError(
            QStringLiteral("The value %1 is out of range.").arg(start < 1 ? start : length));
    }
    enum class Kind { Character, Cr, Lf, End };
    struct Located
    {
        Kind kind;
        int unit;
    };
    // Finds what lies at a 1-based position of the CR LF text, and its unit offset; on an LF
    // that is the start of the next paragraph.
    const auto locate = [this](int position) {
        qsizetype i = m_hintParagraph < m_paragraphs.size() ? m_hintParagraph : 0;
        int unit = i > 0 ? m_hintUnit : 0;
        // Back from the paragraph found last to the one the position lies in or after.
        while (i > 0 && position - 1 < unit + int(i)) {
            --i;
            unit -= int(m_paragraphs[i].text.size()) + 1;
        }
        // Paragraph i's first character is at 1-based position unit + i + 1, since each of the i
        // breaks before it takes one unit but two characters.
        int first = unit + int(i) + 1;
        for (; i < m_paragraphs.size(); ++i) {
            const int length = int(m_paragraphs[i].text.size());
            if (position < first + length) {
                m_hintParagraph = int(i);
                m_hintUnit = unit;
                return Located{Kind::Character, unit + position - first};
            }
            first += length;
            unit += length;
            // Between paragraphs come CR and LF: in "ab\r\ncd" position 3 is the CR at unit 2, and
            // position 4 is the LF at unit 3, the same unit as the 'c' at position 5.
            if (i + 1 < m_paragraphs.size()) {
                if (position == first) {
                    return Located{Kind::Cr, unit};
                }
                if (position == first + 1) {
                    return Located{Kind::Lf, unit + 1};
                }
                first += 2;
                unit += 1;
            }
        }
        return Located{Kind::End, unit};
    };

    Located at = locate(start);
    if (length == -1) {
        // A character or CR gives one unit; an LF or a place past the end gives an empty range.
        if (at.kind == Kind::Character || at.kind == Kind::Cr) {
            return {at.unit, at.unit + 1};
        }
        return {at.unit, at.unit};
    }
    // A start on an LF moves one position later with its length kept: span(4, 2) on "ab\r\ncd"
    // gives units 3 to 5, "cd".
    if (at.kind == Kind::Lf) {
        ++start;
        at = locate(start);
    }
    if (length == 0) {
        return {at.unit, at.unit};
    }
    // span(2, 3) covers b, CR and LF and gives units 1 to 3, the b and the break.
    const Located last = locate(start + length - 1);
    const int end = (last.kind == Kind::Character || last.kind == Kind::Cr) ? last.unit + 1 : last.unit;
    return {at.unit, std::max(at.unit, end)};
}

QString TextBody::textOf(int begin, int end) const
{
    // Both ends are mapped into m_text, so breaks come out as CR LF.
    if (end <= begin) {
        return QString();
    }
    const int from = textPosition(begin);
    return m_text.mid(from, textPosition(end) - from);
}

int TextBody::replace(int begin, int end, const QString& text)
{
    const Cursor from = cursorAt(begin);
    // An end before begin is taken as begin, an empty range.
    const Cursor to = cursorAt(std::max(begin, end));

    // Remove the span; paragraphs it joins keep the formatting of the first.
    Paragraph& target = m_paragraphs[from.paragraph];
    const Paragraph& last = m_paragraphs[to.paragraph];
    // The tail is copied before target is cut, because target and last are one paragraph when the
    // span lies within it.
    const QString tailText = last.text.mid(to.column);
    const QList<float> tailSizes = last.sizes.mid(to.column);
    const QList<bool> tailBold = flagsOf(last, &Paragraph::bold).mid(to.column);
    const QList<bool> tailItalic = flagsOf(last, &Paragraph::italic).mid(to.column);
    target.bold = flagsOf(target, &Paragraph::bold).mid(0, from.column);
    target.italic = flagsOf(target, &Paragraph::italic).mid(0, from.column);
    target.text = target.text.left(from.column);
    target.sizes = target.sizes.mid(0, from.column);
    m_paragraphs.remove(from.paragraph + 1, to.paragraph - from.paragraph);

    // Insert the new text; every paragraph it starts takes the formatting of the one split.
    const QStringList pieces = splitParagraphs(text);
    Paragraph& split = m_paragraphs[from.paragraph];
    // A copy, since the inserts below may move the paragraphs and leave split dangling.
    const Paragraph format = split;
    split.text += pieces.first();
    split.sizes += unsetSizes(pieces.first().size());
    split.bold += QList<bool>(pieces.first().size(), false);
    split.italic += QList<bool>(pieces.first().size(), false);
    qsizetype at = from.paragraph;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        Paragraph next;
        next.bulletVisible = format.bulletVisible;
        next.bulletChosen = format.bulletChosen;
        next.bulletType = format.bulletType;
        next.alignment = format.alignment;
        next.bulletStyle = format.bulletStyle;
        next.text = pieces[i];
        next.sizes = unsetSizes(pieces[i].size());
        next.bold = QList<bool>(pieces[i].size(), false);
        next.italic = QList<bool>(pieces[i].size(), false);
        m_paragraphs.insert(++at, next);
    }
    // The saved tail joins the last paragraph written, so the text after the span follows the new
    // text.
    m_paragraphs[at].text += tailText;
    m_paragraphs[at].sizes += tailSizes;
    m_paragraphs[at].bold += tailBold;
    m_paragraphs[at].italic += tailItalic;

    // One unit for each break between pieces plus each piece's characters: "X\nY" gives 1 + 2 = 3.
    int inserted = int(pieces.size()) - 1;
    for (const QString& piece : pieces) {
        inserted += int(piece.size());
    }
    // begin's place in m_text is begin plus one for each break before its paragraph. Replacing
    // units 1 to 4 of "ab","cd" with "Z" replaces "b\r\nc" from position 1, leaving "aZd" and 3
    // units; the call returns 2.
    const int removedFrom = begin + from.paragraph;
    m_text.replace(removedFrom, std::max(begin, end) + to.paragraph - removedFrom,
                   pieces.join(QStringLiteral("\r\n")));
    m_units += inserted - (std::max(begin, end) - begin);
    // Paragraphs before the one written into, and where it starts, are as they were.
    m_hintParagraph = from.paragraph;
    m_hintUnit = begin - from.column;
    return begin + inserted;
}

void TextBody::setBulletVisible(int begin, int end, bool visible)
{
    // Also marks the bullet as chosen; without that, writeParagraphProperties adds no bullet
    // element at all.
    const auto [first, last] = paragraphsOf(begin, end);
    for (int i = first; i <= last; ++i) {
        m_paragraphs[i].bulletVisible = visible;
        m_paragraphs[i].bulletChosen = true;
    }
}

void TextBody::setBulletType(int begin, int end, om::BulletType type)
{
    const auto [first, last] = paragraphsOf(begin, end);
    for (int i = first; i <= last; ++i) {
        m_paragraphs[i].bulletType = type;
    }
}

void TextBody::setAlignment(int begin, int end, om::ParagraphAlignment alignment)
{
    const auto [first, last] = paragraphsOf(begin, end);
    for (int i = first; i <= last; ++i) {
        m_paragraphs[i].alignment = alignment;
    }
}

void TextBody::setFontSize(int begin, int end, float points)
{
    if (end <= begin) {
        return;
    }
    Cursor at = cursorAt(begin);
    // Each step takes what is left of the span in this paragraph, then one unit for its break:
    // setFontSize(1, 4, 20) on "ab","cd" sizes b, passes the break and sizes c.
    for (int left = end - begin; left > 0 && at.paragraph < m_paragraphs.size(); ++at.paragraph) {
        Paragraph& paragraph = m_paragraphs[at.paragraph];
        const int taken = std::min(left, int(paragraph.text.size()) - at.column);
        std::fill(paragraph.sizes.begin() + std::min<qsizetype>(at.column, paragraph.sizes.size()),
                  paragraph.sizes.begin() + std::min<qsizetype>(at.column + taken, paragraph.sizes.size()),
                  points);
        left -= taken + 1; // the break after the paragraph takes one unit and has no size
        at.column = 0;
    }
}

void TextBody::setBulletStyle(int begin, int end, om::BulletStyle style)
{
    const auto [first, last] = paragraphsOf(begin, end);
    for (int i = first; i <= last; ++i) {
        m_paragraphs[i].bulletStyle = style;
    }
}

void TextBody::setFontBold(int begin, int end, bool bold)
{
    setFlag(begin, end, &Paragraph::bold, bold);
}

void TextBody::setFontItalic(int begin, int end, bool italic)
{
    setFlag(begin, end, &Paragraph::italic, italic);
}

void TextBody::setFlag(int begin, int end, QList<bool> Paragraph::*flags, bool value)
{
    if (end <= begin) {
        return;
    }
    // The touched paragraphs' lists are first padded to their text, so every column below can be
    // indexed.
    const auto [first, last] = paragraphsOf(begin, end);
    for (int i = first; i <= last; ++i) {
        m_paragraphs[i].*flags = flagsOf(m_paragraphs[i], flags);
    }
    Cursor at = cursorAt(begin);
    for (int unit = begin; unit < end && at.paragraph < m_paragraphs.size(); ++unit) {
        Paragraph& paragraph = m_paragraphs[at.paragraph];
        if (at.column < paragraph.text.size()) {
            (paragraph.*flags)[at.column] = value;
            ++at.column;
        } else {
            // The break after the paragraph.
            ++at.paragraph;
            at.column = 0;
        }
    }
}

// The break after a paragraph maps to the column past its last character: on "ab","cd", offset 2
// gives (0, 2) and 3 gives (1, 0). Offsets past the end give the end of the last paragraph, and
// negative ones column 0.
TextBody::Cursor TextBody::cursorAt(int offset) const
{
    qsizetype i = m_hintParagraph < m_paragraphs.size() ? m_hintParagraph : 0;
    int start = i > 0 ? m_hintUnit : 0;
    while (i > 0 && offset < start) {
        --i;
        start -= int(m_paragraphs[i].text.size()) + 1;
    }
    for (; i < m_paragraphs.size(); ++i) {
        const int length = int(m_paragraphs[i].text.size());
        if (offset - start <= length) {
            m_hintParagraph = int(i);
            m_hintUnit = start;
            return Cursor{int(i), std::max(0, offset - start)};
        }
        start += length + 1;
    }
    return Cursor{int(m_paragraphs.size()) - 1, int(m_paragraphs.last().text.size())};
}

// Offset 3 on "ab","cd" is paragraph 1, column 0, whose first unit is 3, so the position is 3 + 1
// + 0 = 4, the 'c' in "ab\r\ncd".
int TextBody::textPosition(int offset) const
{
    if (offset >= m_units) {
        return int(m_text.size());
    }
    if (offset <= 0) {
        return 0;
    }
    const Cursor at = cursorAt(offset);
    // cursorAt left the hint on the cursor's paragraph: its first unit, and one more position
    // for each break before it, which the CR LF text writes as two.
    return m_hintUnit + at.paragraph + at.column;
}

std::pair<int, int> TextBody::paragraphsOf(int begin, int end) const
{
    const int first = cursorAt(begin).paragraph;
    // end - 1 is the last unit covered, so a range ending on a break stays in its paragraph: units
    // 0 to 3 of "ab","cd" cover paragraph 0 only.
    const int last = end > begin ? cursorAt(end - 1).paragraph : first;
    return {first, last};
}

} // namespace deckwright::pptx
