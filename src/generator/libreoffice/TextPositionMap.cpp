#include "generator/libreoffice/TextPositionMap.h"

#include <algorithm>
#include <utility>

namespace deckwright::libreoffice {
namespace {

constexpr QChar kOfficeBreak = QLatin1Char('\n');

} // namespace

TextPositionMap::TextPositionMap(QString officeText) : m_officeText(std::move(officeText)) {}

QString TextPositionMap::presentedText() const
{
    return toPresentedText(m_officeText);
}

int TextPositionMap::presentedLength() const
{
    return int(m_officeText.size() + m_officeText.count(kOfficeBreak));
}

TextPositionMap::Location TextPositionMap::locate(int presentedIndex) const
{
    // Writing a statement asks for places at the end of a text that grows line by line; counted
    // from the front, a statement of thousands of lines would cost time growing with the square
    // of its length. Counted from the nearer end, the cost is the distance to that end.
    const int total = presentedLength();
    if (presentedIndex >= total) {
        return {int(m_officeText.size()), false};
    }
    if (presentedIndex > total / 2) {
        // `presented` is the presented position of the office character at `office`.
        int presented = total;
        for (int office = int(m_officeText.size()) - 1; office >= 0; --office) {
            const bool isBreak = m_officeText[office] == kOfficeBreak;
            presented -= isBreak ? 2 : 1;
            if (isBreak && presentedIndex == presented + 1) {
                return {office + 1, true};
            }
            if (presentedIndex == presented) {
                return {office, false};
            }
        }
    }
    int presented = 0;
    for (int office = 0; office < m_officeText.size(); ++office) {
        const bool isBreak = m_officeText[office] == kOfficeBreak;
        if (presentedIndex == presented) {
            return {office, false};
        }
        if (isBreak && presentedIndex == presented + 1) {
            return {office + 1, true};
        }
        presented += isBreak ? 2 : 1;
    }
    return {int(m_officeText.size()), false};
}

OfficeSpan TextPositionMap::withWholeSurrogatePairs(OfficeSpan span) const
{
    const auto splitsPair = [this](int offset) {
        return offset > 0 && offset < m_officeText.size() && m_officeText[offset].isLowSurrogate() &&
               m_officeText[offset - 1].isHighSurrogate();
    };
    if (splitsPair(span.begin)) {
        --span.begin;
    }
    if (splitsPair(span.end)) {
        ++span.end;
    }
    return span;
}

std::optional<OfficeSpan> TextPositionMap::span(int start, int length) const
{
    if (length < -1) {
        return std::nullopt;
    }
    const int total = presentedLength();
    int first = std::max(start, 1) - 1;
    if (first >= total) {
        const int end = int(m_officeText.size());
        return OfficeSpan{end, end};
    }

    const Location at = locate(first);
    if (length == -1) {
        const int end = at.atBreakLf ? at.officeOffset : at.officeOffset + 1;
        return withWholeSurrogatePairs({at.officeOffset, end});
    }
    // The LF of a break takes no room: the count starts after it.
    if (at.atBreakLf) {
        ++first;
    }
    const int last = std::min(first + length, total);
    return withWholeSurrogatePairs({at.officeOffset, locate(last).officeOffset});
}

QString toOfficeText(const QString& text)
{
    QString office = withoutLoneSurrogates(text);
    office.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    office.replace(QLatin1Char('\r'), kOfficeBreak);
    return office;
}

QString toPresentedText(const QString& officeText)
{
    QString presented = officeText;
    presented.replace(kOfficeBreak, QStringLiteral("\r\n"));
    return presented;
}

QString withoutLoneSurrogates(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (c.isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            result[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

} // namespace deckwright::libreoffice
