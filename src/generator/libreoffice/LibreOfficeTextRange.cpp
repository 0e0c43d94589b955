/*
 * Implements text ranges over an OfficeTextBody. The whole range stores no Extent and measures the
 * body's current text on every call. A sub-range keeps the span, text length and paragraph-start
 * flag that characters() measured. Every public method does its work inside officeCall and passes
 * the body a span together with the text length that span was measured against. After a write, a
 * sub-range's span covers just what was written. Any write that leaves an empty final paragraph
 * turns that paragraph's bullet off.
 */
#include "generator/libreoffice/LibreOfficeTextRange.h"

#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/OfficeTextBody.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <algorithm>
#include <utility>

namespace deckwright::libreoffice {

namespace {

// The office's paragraph separator inside its own text; the presented text shows CR LF in its
// place.
constexpr QChar kOfficeBreak = QLatin1Char('\n');

} // namespace

std::shared_ptr<LibreOfficeTextRange> LibreOfficeTextRange::whole(std::shared_ptr<OfficeTextBody> body)
{
    // The constructor is private, so make_shared cannot reach it. A nullopt extent marks the range
    // as the whole text.
    return std::shared_ptr<LibreOfficeTextRange>(new LibreOfficeTextRange(std::move(body), std::nullopt));
}

LibreOfficeTextRange::LibreOfficeTextRange(std::shared_ptr<OfficeTextBody> body, std::optional<Extent> extent)
    : m_body(std::move(body)), m_extent(std::move(extent))
{
}

LibreOfficeTextRange::Extent LibreOfficeTextRange::extent(const QString& officeText) const
{
    if (m_extent) {
        return *m_extent;
    }
    const int length = int(officeText.size());
    // For example, the office text "ab\ncd" gives the span {0,5}, textLength 5, and
    // startsParagraph true.
    return Extent{{0, length}, length, true};
}

LibreOfficeTextRange::Extent LibreOfficeTextRange::currentExtent() const
{
    // A sub-range answers from its stored extent without reading the body; only the whole range
    // reads the body's text here.
    return m_extent ? *m_extent : extent(m_body->currentText());
}

QString LibreOfficeTextRange::text() const
{
    return officeCall([&] {
        if (!m_extent) {
            // Reading the whole text is where changes collected through ranges reach the shape.
            m_body->commitWhenGrown();
        }
        // While changes are still collecting, the body knows the text they have made.
        const QString officeText = m_body->currentText();
        const OfficeSpan span = extent(officeText).span;
        const int length = int(officeText.size());
        // A stored span can reach past text that has since shrunk, so both ends are clamped. For
        // example, span {4,9} over 6 characters reads mid(4, 2), and a begin at or past the end
        // reads nothing.
        const int begin = std::min(span.begin, length);
        return toPresentedText(officeText.mid(begin, std::min(span.end, length) - begin));
    });
}

void LibreOfficeTextRange::setText(const QString& text)
{
    officeCall([&] {
        const QString written = toOfficeText(text);
        const bool endsWithBreak = written.endsWith(kOfficeBreak);
        bool leavesEmptyLastParagraph = false;
        int length = 0;
        if (!m_extent) {
            m_body->replaceAll(written);
            length = int(written.size());
            leavesEmptyLastParagraph = written.isEmpty() || endsWithBreak;
        } else {
            const Extent before = *m_extent;
            // insert replaces the old span with the written text; its result is kept as the text's
            // new length. For example, span {2,5} with "xy" written becomes {2,4}.
            length = m_body->insert(before.span, before.textLength, written);
            m_extent = Extent{
                {before.span.begin, before.span.begin + int(written.size())}, length, before.startsParagraph};
            // The write touches the last paragraph only if the old span reached the end of the
            // text as it was measured.
            const bool reachedEnd = before.span.end >= before.textLength;
            leavesEmptyLastParagraph =
                reachedEnd && (written.isEmpty() ? before.startsParagraph : endsWithBreak);
        }
        if (leavesEmptyLastParagraph) {
            // The empty span at the text's end is where that empty last paragraph sits.
            m_body->setBullet({length, length}, length, OfficeTextBody::Bullet::None);
        }
        m_body->document().markModified();
    });
}

std::shared_ptr<om::TextRange> LibreOfficeTextRange::characters(int start, int length)
{
    return officeCall([&] {
        const QString officeText = m_body->currentText();
        const int textLength = int(officeText.size());
        const OfficeSpan own = extent(officeText).span;
        const int base = std::min(own.begin, textLength);
        // The map covers only this range's own clamped text, so start and length count within the
        // range. The span it returns is then shifted by base.
        const TextPositionMap map(officeText.mid(base, std::min(own.end, textLength) - base));
        const std::optional<OfficeSpan> span = map.span(start, length);
        // map.span gives nothing when the requested length cannot be placed, and the error names
        // that length.
        if (!span) {
            throw om::AutomationError(
                QStringLiteral("A text range cannot be %1 characters long.").arg(length));
        }
        const OfficeSpan where{base + span->begin, base + span->end};
        // A range starts a paragraph at position 0 or right after a break; the begin == 0 test
        // keeps the lookup from reading index -1.
        const bool startsParagraph = where.begin == 0 || officeText[where.begin - 1] == kOfficeBreak;
        return std::shared_ptr<om::TextRange>(
            new LibreOfficeTextRange(m_body, Extent{where, textLength, startsParagraph}));
    });
}

std::shared_ptr<om::TextFrame> LibreOfficeTextRange::parent()
{
    return m_body->frame();
}

void LibreOfficeTextRange::setBulletVisible(bool visible)
{
    officeCall([&] {
        const Extent where = currentExtent();
        m_body->setBullet(where.span, where.textLength,
                          visible ? OfficeTextBody::Bullet::Plain : OfficeTextBody::Bullet::None);
    });
}

void LibreOfficeTextRange::setBulletType(om::BulletType type)
{
    officeCall([&] {
        const Extent where = currentExtent();
        // Numbered gives a plain numbered list (false); every other type sets the plain bullet
        // type.
        if (type == om::BulletType::Numbered) {
            m_body->setNumbering(where.span, where.textLength, false);
        } else {
            m_body->setPlainBulletType(where.span, where.textLength);
        }
    });
}

void LibreOfficeTextRange::setFontSize(float points)
{
    officeCall([&] {
        const Extent where = currentExtent();
        // Character formatting needs at least one character; alignment and bullets are passed even
        // for an empty span.
        if (!where.span.isEmpty()) {
            m_body->setCharHeight(where.span, where.textLength, points);
        }
    });
}

void LibreOfficeTextRange::setParagraphAlignment(om::ParagraphAlignment alignment)
{
    officeCall([&] {
        const Extent where = currentExtent();
        m_body->setParagraphAdjust(where.span, where.textLength, alignment);
    });
}

void LibreOfficeTextRange::setBulletStyle(om::BulletStyle style)
{
    officeCall([&] {
        const Extent where = currentExtent();
        // Only ArabicParenRight passes true; every other style passes false.
        m_body->setNumbering(where.span, where.textLength, style == om::BulletStyle::ArabicParenRight);
    });
}

void LibreOfficeTextRange::setFontBold(bool bold)
{
    officeCall([&] {
        const Extent where = currentExtent();
        if (!where.span.isEmpty()) {
            m_body->setCharBold(where.span, where.textLength, bold);
        }
    });
}

void LibreOfficeTextRange::setFontItalic(bool italic)
{
    officeCall([&] {
        const Extent where = currentExtent();
        if (!where.span.isEmpty()) {
            m_body->setCharItalic(where.span, where.textLength, italic);
        }
    });
}

} // namespace deckwright::libreoffice
