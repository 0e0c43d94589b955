#pragma once

#include "generator/ObjectModel.h"
#include "generator/libreoffice/TextPositionMap.h"

#include <memory>
#include <optional>

namespace deckwright::libreoffice {

class OfficeTextBody;

// A stretch of a shape's text: the whole text, which follows every change, or a sub-range,
// which keeps the place in the office's text that it was made for. Text reads with CR LF between
// paragraphs and positions count in that text (see TextPositionMap).
class LibreOfficeTextRange : public om::TextRange
{
public:
    static std::shared_ptr<LibreOfficeTextRange> whole(std::shared_ptr<OfficeTextBody> body);

    // Reading the whole text also hands changes collected through ranges on to the shape.
    QString text() const override;
    // Writes over the range; CR LF, a lone CR and a lone LF each end a paragraph. A write that
    // leaves an empty last paragraph behind turns that paragraph's bullet off, for the office
    // would otherwise draw a lone bullet under the text. The document is marked modified.
    void setText(const QString& text) override;
    std::shared_ptr<om::TextRange> characters(int start, int length = -1) override;
    std::shared_ptr<om::TextFrame> parent() override;
    // A visible bullet is a plain round one at the first level.
    void setBulletVisible(bool visible) override;
    void setBulletType(om::BulletType type) override;
    // A range without characters has no type to size; nothing happens.
    void setFontSize(float points) override;
    void setParagraphAlignment(om::ParagraphAlignment alignment) override;
    // A numbered bullet's numbers; set after the type, as the type makes an Arabic "1." list.
    void setBulletStyle(om::BulletStyle style) override;
    void setFontBold(bool bold) override;
    void setFontItalic(bool italic) override;

private:
    // Where the range lies, as of the text it was measured in.
    struct Extent
    {
        OfficeSpan span;
        int textLength = 0;
        // Whether the range begins a paragraph, so that emptying it to the end of the text
        // leaves an empty last paragraph.
        bool startsParagraph = true;
    };

    LibreOfficeTextRange(std::shared_ptr<OfficeTextBody> body, std::optional<Extent> extent);
    // The whole text's extent is measured now; a sub-range's was measured when it was made.
    Extent extent(const QString& officeText) const;
    Extent currentExtent() const;

    std::shared_ptr<OfficeTextBody> m_body;
    std::optional<Extent> m_extent; // none: the whole text
};

} // namespace deckwright::libreoffice
