#pragma once

#include <QProxyStyle>
#include <QRectF>

namespace deckwright {

// The desktop's own widget style, with frames and scroll bars kept whole at fractional scale
// factors (1.25, 1.5, ...).
//
// At such a factor a control placed at a whole logical pixel can start in the middle of a screen
// pixel. The style then draws its one-pixel edge lines across a pixel border, and the part that
// falls outside the control, or under the text area's own background, is cut away: text boxes
// lose their top or right line and scroll bars their left one, depending on where they sit.
// Here those two are drawn onto the whole screen pixels that lie inside the control instead.
// At whole factors nothing is changed.
class DevicePixelStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The screen pixels lying wholly inside a rectangle given in screen coordinates.
    static QRectF wholePixelsInside(const QRectF& onScreen);
};

} // namespace deckwright
