/*
 * Keeps a shape's text as a flat list of units and finds everything by walking that list from the
 * start. The look of paragraph 0 is stored in m_firstLook, and the look of every later paragraph
 * is stored on the break that opens it. span() turns CR LF positions into unit ranges, which
 * replace() and the setters then take. Paragraph setters find looks through paragraphOf() and
 * lookOf(); character setters change the units directly.
 */
#include "support/FakeTextBody.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace deckwright::fake {

// For example, sizes {18, 18, 12} give 0 and sizes {18, 18} give 18.
float FakeParagraph::uniformSize() const
{
    if (sizes.isEmpty()) {
        return 0;
    }
    const bool same =
        std::all_of(sizes.begin(), sizes.end(), [&](float size) { return size == sizes.first(); });
    return same ? sizes.first() : 0;
}

// m_firstLook is marked before replace() because replace() copies the look of the paragraph it
// writes into onto each break it inserts. The loop then gives the template characters their size,
// since replace() leaves new characters at 0.
FakeTextBody::FakeTextBody(const QString& text, float templateSize)
{
    m_firstLook.bulletVisible = true;
    replace(0, 0, text);
    for (Unit& unit : m_units) {
        if (unit.isBreak) {
            unit.next.bulletVisible = true;
        } else {
            unit.size = templateSize;
        }
    }
}

QString FakeTextBody::text() const
{
    return textOf(0, unitCount());
}

QStringList FakeTextBody::paragraphTexts() const
{
    QStringList texts;
    for (const FakeParagraph& paragraph : paragraphs()) {
        texts << paragraph.text;
    }
    return texts;
}

// Each break closes the current paragraph, and the next one starts with that break's look. The
// last push always runs, so n breaks give n + 1 paragraphs and an empty body gives one empty
// paragraph.
QList<FakeParagraph> FakeTextBody::paragraphs() const
{
    QList<FakeParagraph> result;
    FakeParagraph current;
    static_cast<FakeParagraphLook&>(current) = m_firstLook;
    for (const Unit& unit : m_units) {
        if (unit.isBreak) {
            result << current;
            current = FakeParagraph();
            static_cast<FakeParagraphLook&>(current) = unit.next;
        } else {
            current.text += unit.character;
            current.sizes << unit.size;
            current.bold << unit.bold;
            current.italic << unit.italic;
        }
    }
    result << current;
    return result;
}

// Take units a(0) b(1) break(2) c(3), so the places are 1 a, 2 b, 3 CR on unit 2, 4 LF on unit 3,
// 5 c. Then (4, -1) gives {3, 3}, which is empty; (4, 1) moves on to position 5 and gives {3, 4},
// which is "c"; and (2, 2) gives {1, 3}, which is "b" and the break.
std::pair<int, int> FakeTextBody::span(int start, int length) const
{
    if (start < 1 || length < -1) {
        throw om::AutomationError(
            QStringLiteral("The value %1 is out of range.").arg(start < 1 ? start : length));
    }
    // What stands at each position of the CR LF text, and the unit a range there starts at.
    enum class Kind { Character, Cr, Lf, End };
    struct Place
    {
        Kind kind;
        int unit;
    };
    QList<Place> places;
    for (int unit = 0; unit < unitCount(); ++unit) {
        if (m_units[unit].isBreak) {
            places << Place{Kind::Cr, unit} << Place{Kind::Lf, unit + 1};
        } else {
            places << Place{Kind::Character, unit};
        }
    }
    // A position past the text maps to End at unitCount, so a range that runs over the end stops
    // at the end of the text.
    const auto at = [&](int position) {
        return position <= places.size() ? places[position - 1] : Place{Kind::End, unitCount()};
    };
    const auto holdsUnit = [](const Place& place) {
        return place.kind == Kind::Character || place.kind == Kind::Cr;
    };

    Place first = at(start);
    if (length == -1) {
        return {first.unit, holdsUnit(first) ? first.unit + 1 : first.unit};
    }
    if (first.kind == Kind::Lf) {
        first = at(++start);
    }
    if (length == 0) {
        return {first.unit, first.unit};
    }
    const Place last = at(start + length - 1);
    // The max keeps the span from running backwards.
    return {first.unit, std::max(first.unit, holdsUnit(last) ? last.unit + 1 : last.unit)};
}

QString FakeTextBody::textOf(int begin, int end) const
{
    QString result;
    for (int unit = std::max(0, begin); unit < std::min(end, unitCount()); ++unit) {
        result += m_units[unit].isBreak ? QStringLiteral("\r\n") : QString(m_units[unit].character);
    }
    return result;
}

int FakeTextBody::replace(int begin, int end, const QString& text)
{
    // Out-of-range bounds are clamped, so writing past the end appends to the text.
    begin = std::clamp(begin, 0, unitCount());
    end = std::clamp(end, begin, unitCount());
    m_units.remove(begin, end - begin);
    // The breaks written split the paragraph written into, so the parts all look like it.
    const FakeParagraphLook split = lookOf(paragraphOf(begin));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // CR LF is listed first in the pattern, so it counts as one break, not two. Empty text gives
    // one empty piece, so nothing is inserted. For example, "a\r\nb" inserts a, a break and b, and
    // the call returns begin + 3.
    const QStringList pieces = text.split(breaks);
    QList<Unit> inserted;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            Unit lineBreak;
            lineBreak.isBreak = true;
            lineBreak.next = split;
            inserted << lineBreak;
        }
        for (const QChar character : pieces[i]) {
            Unit unit;
            unit.character = character;
            inserted << unit;
        }
    }
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        m_units.insert(begin + i, inserted[i]);
    }
    return begin + int(inserted.size());
}

int FakeTextBody::paragraphOf(int unit) const
{
    int breaks = 0;
    for (int i = 0; i < std::min(unit, unitCount()); ++i) {
        breaks += m_units[i].isBreak ? 1 : 0;
    }
    return breaks;
}

// Paragraph k's look lives on the k-th break. Asking for a paragraph past the last break throws
// logic_error.
FakeParagraphLook& FakeTextBody::lookOf(int paragraph)
{
    if (paragraph == 0) {
        return m_firstLook;
    }
    int seen = 0;
    for (Unit& unit : m_units) {
        if (unit.isBreak && ++seen == paragraph) {
            return unit.next;
        }
    }
    throw std::logic_error("FakeTextBody: no such paragraph");
}

template <class Change> void FakeTextBody::changeParagraphs(int begin, int end, Change change)
{
    const int first = paragraphOf(begin);
    // Using end - 1 makes a span that ends with a break reach only the paragraph that break ends.
    // {1, 3} in the example above changes paragraph 0 alone, because paragraphOf(2) is 0.
    const int last = end > begin ? paragraphOf(end - 1) : first;
    for (int paragraph = first; paragraph <= last; ++paragraph) {
        change(lookOf(paragraph));
    }
}

template <class Change> void FakeTextBody::changeCharacters(int begin, int end, Change change)
{
    // Breaks are skipped, so font settings land only on characters. The bounds are clamped to the
    // units.
    for (int unit = std::max(0, begin); unit < std::min(end, unitCount()); ++unit) {
        if (!m_units[unit].isBreak) {
            change(m_units[unit]);
        }
    }
}

void FakeTextBody::setBulletVisible(int begin, int end, bool visible)
{
    changeParagraphs(begin, end, [&](FakeParagraphLook& look) { look.bulletVisible = visible; });
}

void FakeTextBody::setBulletType(int begin, int end, om::BulletType type)
{
    changeParagraphs(begin, end, [&](FakeParagraphLook& look) { look.bulletType = type; });
}

void FakeTextBody::setBulletStyle(int begin, int end, om::BulletStyle style)
{
    changeParagraphs(begin, end, [&](FakeParagraphLook& look) { look.bulletStyle = style; });
}

void FakeTextBody::setAlignment(int begin, int end, om::ParagraphAlignment alignment)
{
    changeParagraphs(begin, end, [&](FakeParagraphLook& look) { look.alignment = alignment; });
}

void FakeTextBody::setFontSize(int begin, int end, float points)
{
    changeCharacters(begin, end, [&](Unit& unit) { unit.size = points; });
}

void FakeTextBody::setFontBold(int begin, int end, bool bold)
{
    changeCharacters(begin, end, [&](Unit& unit) { unit.bold = bold; });
}

void FakeTextBody::setFontItalic(int begin, int end, bool italic)
{
    changeCharacters(begin, end, [&](Unit& unit) { unit.italic = italic; });
}

} // namespace deckwright::fake
