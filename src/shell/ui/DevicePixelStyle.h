#pragma once

#include <QProxyStyle>

namespace deckwright {

// The desktop's own widget style, with frames and scroll bars kept whole at fractional scale
// factors (1.25, 1.5, ...).
//
// At such a factor a control placed at a whole logical pixel can start in the middle of a screen
// pixel. The style then draws its one-pixel edge lines across a pixel border, and the part that
// falls outside the control, or under the text area's own background, is cut away: text boxes
// lose their top or right line and scroll bars their left one, depending on where they sit.
// Here those two are drawn onto the screen pixels that are the control's own instead.
// At whole factors nothing is changed.
class DevicePixelStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace deckwright
