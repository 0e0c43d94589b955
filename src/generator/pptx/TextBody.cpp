#include "generator/pptx/TextBody.h"

#include "generator/ObjectModel.h"

#include <QRegularExpression>
#include <algorithm>

namespace deckwright::pptx {
namespace {

QStringList splitParagraphs(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QList<float> unsetSizes(qsizetype count)
{
    return QList<float>(count, 0.0f);
}

} // namespace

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
        paragraph.sizes = QList<float>(piece.size(), templateSize);
        m_paragraphs.append(paragraph);
    }
}

TextBody::TextBody(QList<Paragraph> paragraphs) : m_paragraphs(std::move(paragraphs))
{
    if (m_paragraphs.isEmpty()) {
        m_paragraphs.append(Paragraph{});
    }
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
    return paragraphTexts().join(QStringLiteral("\r\n"));
}

int TextBody::unitCount() const
{
    int units = int(m_paragraphs.size()) - 1;
    for (const Paragraph& paragraph : m_paragraphs) {
        units += int(paragraph.text.size());
    }
    return units;
}

std::pair<int, int> TextBody::span(int start, int length) const
{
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
        int first = 1;
        int unit = 0;
        for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
            const int length = int(m_paragraphs[i].text.size());
            if (position < first + length) {
                return Located{Kind::Character, unit + position - first};
            }
            first += length;
            unit += length;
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
        if (at.kind == Kind::Character || at.kind == Kind::Cr) {
            return {at.unit, at.unit + 1};
        }
        return {at.unit, at.unit};
    }
    if (at.kind == Kind::Lf) {
        ++start;
        at = locate(start);
    }
    if (length == 0) {
        return {at.unit, at.unit};
    }
    const Located last = locate(start + length - 1);
    const int end = (last.kind == Kind::Character || last.kind == Kind::Cr) ? last.unit + 1 : last.unit;
    return {at.unit, std::max(at.unit, end)};
}

QString TextBody::textOf(int begin, int end) const
{
    QString result;
    for (int unit = begin; unit < end; ++unit) {
        const Cursor at = cursorAt(unit);
        const QString& text = m_paragraphs[at.paragraph].text;
        result += at.column < text.size() ? QString(text[at.column]) : QStringLiteral("\r\n");
    }
    return result;
}

int TextBody::replace(int begin, int end, const QString& text)
{
    const Cursor from = cursorAt(begin);
    const Cursor to = cursorAt(std::max(begin, end));

    // Remove the span; paragraphs it joins keep the formatting of the first.
    Paragraph& target = m_paragraphs[from.paragraph];
    const Paragraph& last = m_paragraphs[to.paragraph];
    const QString tailText = last.text.mid(to.column);
    const QList<float> tailSizes = last.sizes.mid(to.column);
    target.text = target.text.left(from.column);
    target.sizes = target.sizes.mid(0, from.column);
    m_paragraphs.remove(from.paragraph + 1, to.paragraph - from.paragraph);

    // Insert the new text; every paragraph it starts takes the formatting of the one split.
    const QStringList pieces = splitParagraphs(text);
    Paragraph& split = m_paragraphs[from.paragraph];
    const Paragraph format = split;
    split.text += pieces.first();
    split.sizes += unsetSizes(pieces.first().size());
    qsizetype at = from.paragraph;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        Paragraph next;
        next.bulletVisible = format.bulletVisible;
        next.bulletChosen = format.bulletChosen;
        next.bulletType = format.bulletType;
        next.alignment = format.alignment;
        next.text = pieces[i];
        next.sizes = unsetSizes(pieces[i].size());
        m_paragraphs.insert(++at, next);
    }
    m_paragraphs[at].text += tailText;
    m_paragraphs[at].sizes += tailSizes;

    int inserted = int(pieces.size()) - 1;
    for (const QString& piece : pieces) {
        inserted += int(piece.size());
    }
    return begin + inserted;
}

void TextBody::setBulletVisible(int begin, int end, bool visible)
{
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
    for (int unit = begin; unit < end; ++unit) {
        const Cursor at = cursorAt(unit);
        Paragraph& paragraph = m_paragraphs[at.paragraph];
        if (at.column < paragraph.sizes.size()) {
            paragraph.sizes[at.column] = points;
        }
    }
}

TextBody::Cursor TextBody::cursorAt(int offset) const
{
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const int length = int(m_paragraphs[i].text.size());
        if (offset <= length) {
            return Cursor{int(i), std::max(0, offset)};
        }
        offset -= length + 1;
    }
    return Cursor{int(m_paragraphs.size()) - 1, int(m_paragraphs.last().text.size())};
}

std::pair<int, int> TextBody::paragraphsOf(int begin, int end) const
{
    const int first = cursorAt(begin).paragraph;
    const int last = end > begin ? cursorAt(end - 1).paragraph : first;
    return {first, last};
}

} // namespace deckwright::pptx
