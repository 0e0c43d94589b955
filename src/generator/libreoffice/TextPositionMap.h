#pragma once

#include <QString>
#include <optional>

namespace deckwright::libreoffice {

// A stretch of the office's own text, in UTF-16 units counted from 0, end excluded.
struct OfficeSpan
{
    int begin = 0;
    int end = 0;

    int length() const { return end - begin; }
    bool isEmpty() const { return begin == end; }
    bool operator==(const OfficeSpan&) const = default;
};

// The office hands out a shape's text with one LF between paragraphs. Our callers read it with
// CR LF between paragraphs and count positions (from 1) in that text, so they can write each
// line at the length of the text so far. This map turns such positions into spans of the
// office's text.
//
// The two halves of a paragraph break are not alike. The CR stands for the break itself: a
// range starting there covers the office's break character. The LF takes no room: the range
// at it is empty and lies at the start of the following paragraph, so text written there
// becomes a new paragraph and the break in front stays; a range of n characters starting at
// an LF covers the n characters after the break.
class TextPositionMap
{
public:
    explicit TextPositionMap(QString officeText);

    const QString& officeText() const { return m_officeText; }
    QString presentedText() const;
    int presentedLength() const;

    // The span of `length` presented characters from `start`; length -1 means the one
    // character at start, or none at the LF of a break or past the end. A start before the
    // first character counts as 1. Spans never split a surrogate pair. Nothing for a length
    // below -1.
    std::optional<OfficeSpan> span(int start, int length) const;

private:
    struct Location
    {
        int officeOffset = 0; // office units in front of the presented position
        bool atBreakLf = false;
    };
    Location locate(int presentedIndex) const;
    OfficeSpan withWholeSurrogatePairs(OfficeSpan span) const;

    QString m_officeText;
};

// The office form of text to write: CR LF, a lone CR and a lone LF each end a paragraph and
// become one LF; half surrogate pairs become U+FFFD, because the office's connection cannot
// carry them and drops the whole connection instead.
QString toOfficeText(const QString& text);

// The office's text as our callers read it: CR LF between paragraphs.
QString toPresentedText(const QString& officeText);

// Replaces every half of a surrogate pair that has no partner by U+FFFD.
QString withoutLoneSurrogates(const QString& text);

} // namespace deckwright::libreoffice
