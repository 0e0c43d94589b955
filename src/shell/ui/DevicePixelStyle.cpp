#include "shell/ui/DevicePixelStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <cmath>

namespace deckwright {

namespace {

// A rounding error of the scale must not push an edge that lies on a pixel border to the next pixel.
constexpr qreal kTolerance = 1e-3;

// The screen pixels a control covering onScreen is given to paint on, measured on the window
// system's own painting: from the first pixel wholly inside to the pixel its far edge rounds to.
// The control's children, which start a logical pixel further in, never reach these edge pixels.
QRectF ownPixels(const QRectF& onScreen)
{
    const auto first = [](qreal coordinate) { return std::ceil(coordinate - kTolerance); };
    const auto last = [](qreal coordinate) { return std::floor(coordinate + 0.5 + kTolerance); };
    return QRectF(QPointF(first(onScreen.left()), first(onScreen.top())),
                  QPointF(last(onScreen.right()), last(onScreen.bottom())));
}

// Whether rect, on the screen, starts or ends inside a pixel; whole is then set to the pixels the
// control paints on. False at whole factors, for rotated painters and empty rectangles.
bool misalignedOnScreen(const QPainter* painter, const QRect& rect, QRectF* whole)
{
    const QTransform toScreen = painter->deviceTransform();
    if (toScreen.type() > QTransform::TxScale || rect.isEmpty()) {
        return false;
    }
    const QRectF onScreen = toScreen.mapRect(QRectF(rect));
    *whole = ownPixels(onScreen);
    return whole->width() >= 1 && whole->height() >= 1 && *whole != onScreen;
}

// Makes what painter draws next land where target says, in screen pixels.
void paintOnScreenAt(QPainter* painter, const QTransform& target)
{
    painter->setWorldTransform(target * painter->deviceTransform().inverted() * painter->worldTransform());
}

} // namespace

void DevicePixelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    QRectF whole;
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_Frame || frame == nullptr || !misalignedOnScreen(painter, option->rect, &whole)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The frame is drawn one screen pixel wide on the control's outermost pixels: a line of one and
    // a half pixels cannot be drawn sharp, and half of it would be cut away.
    QStyleOptionFrame inScreenPixels(*frame);
    inScreenPixels.rect = QRect(0, 0, int(whole.width()), int(whole.height()));
    painter->save();
    paintOnScreenAt(painter, QTransform::fromTranslate(whole.x(), whole.y()));
    QProxyStyle::drawPrimitive(element, &inScreenPixels, painter, widget);
    painter->restore();
}

void DevicePixelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    QRectF whole;
    if (control != CC_ScrollBar || !misalignedOnScreen(painter, option->rect, &whole)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Arrows and handle keep their size; the bar is only stretched by less than a pixel so that its
    // edges fall on its own outermost pixels.
    const QRect& rect = option->rect;
    painter->save();
    paintOnScreenAt(painter,
                    QTransform::fromTranslate(-rect.x(), -rect.y()) *
                        QTransform::fromScale(whole.width() / rect.width(), whole.height() / rect.height()) *
                        QTransform::fromTranslate(whole.x(), whole.y()));
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    painter->restore();
}

} // namespace deckwright
