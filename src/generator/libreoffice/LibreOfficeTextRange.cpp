#include "generator/libreoffice/LibreOfficeTextRange.h"

#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/OfficeTextBody.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <algorithm>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

constexpr QChar kOfficeBreak = QLatin1Char('\n');

void turnBulletOff(OfficeTextBody& body)
{
    // NumberingIsNumber alone comes back after the presentation is saved and reloaded; the
    // level of -1 is what takes the paragraph out of the list.
    body.setProperties({{"NumberingIsNumber", uno::Any(false)}, {"NumberingLevel", uno::Any(sal_Int16(-1))}});
}

} // namespace

std::shared_ptr<LibreOfficeTextRange> LibreOfficeTextRange::whole(std::shared_ptr<OfficeTextBody> body)
{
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
    return Extent{{0, length}, length, true};
}

LibreOfficeTextRange::Extent LibreOfficeTextRange::currentExtent() const
{
    return m_extent ? *m_extent : extent(m_body->read());
}

void LibreOfficeTextRange::selectRange()
{
    const Extent where = currentExtent();
    m_body->select(where.span, where.textLength);
}

QString LibreOfficeTextRange::text() const
{
    return officeCall([&] {
        const QString officeText = m_body->read();
        const OfficeSpan span = extent(officeText).span;
        const int length = int(officeText.size());
        const int begin = std::min(span.begin, length);
        return toPresentedText(officeText.mid(begin, std::min(span.end, length) - begin));
    });
}

void LibreOfficeTextRange::setText(const QString& text)
{
    officeCall([&] {
        const QString written = toOfficeText(text);
        const bool endsWithBreak = written.endsWith(kOfficeBreak);
        if (!m_extent) {
            m_body->replaceAll(written);
            if (written.isEmpty() || endsWithBreak) {
                const int length = int(written.size());
                m_body->select({length, length}, length);
                turnBulletOff(*m_body);
            }
        } else {
            const Extent before = *m_extent;
            m_body->select(before.span, before.textLength);
            m_body->insert(written, before.span.begin);
            const int length = before.textLength - before.span.length() + int(written.size());
            m_extent = Extent{
                {before.span.begin, before.span.begin + int(written.size())}, length, before.startsParagraph};
            const bool reachedEnd = before.span.end >= before.textLength;
            const bool endsInEmptyParagraph = written.isEmpty() ? before.startsParagraph : endsWithBreak;
            if (reachedEnd && endsInEmptyParagraph) {
                // The cursor already stands at the end of the text, in that paragraph.
                m_body->select({length, length}, length);
                turnBulletOff(*m_body);
            }
        }
        m_body->document().markModified();
    });
}

std::shared_ptr<om::TextRange> LibreOfficeTextRange::characters(int start, int length)
{
    return officeCall([&] {
        const QString officeText = m_body->read();
        const int textLength = int(officeText.size());
        const OfficeSpan own = extent(officeText).span;
        const int base = std::min(own.begin, textLength);
        const TextPositionMap map(officeText.mid(base, std::min(own.end, textLength) - base));
        const std::optional<OfficeSpan> span = map.span(start, length);
        if (!span) {
            throw om::AutomationError(
                QStringLiteral("A text range cannot be %1 characters long.").arg(length));
        }
        const OfficeSpan where{base + span->begin, base + span->end};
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
        selectRange();
        if (visible) {
            const auto rules = m_body->plainBulletRules();
            m_body->setProperties({{"NumberingIsNumber", uno::Any(true)},
                                   {"NumberingLevel", uno::Any(sal_Int16(0))},
                                   {"NumberingRules", uno::Any(rules)}});
        } else {
            turnBulletOff(*m_body);
        }
    });
}

void LibreOfficeTextRange::setBulletType(om::BulletType type)
{
    officeCall([&] {
        // Unnumbered is the only type there is: the plain bullet.
        Q_UNUSED(type);
        selectRange();
        m_body->setProperties({{"NumberingRules", uno::Any(m_body->plainBulletRules())}});
    });
}

void LibreOfficeTextRange::setFontSize(float points)
{
    officeCall([&] {
        const Extent where = currentExtent();
        if (where.span.isEmpty()) {
            return;
        }
        m_body->select(where.span, where.textLength);
        m_body->setProperties({{"CharHeight", uno::Any(points)}});
    });
}

} // namespace deckwright::libreoffice
