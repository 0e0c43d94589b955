#include "shell/ui/DevicePixelStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <cmath>

namespace deckwright {

namespace {

// A rounding error of the scale must not push an edge that lies on a pixel border to the next pixel.
constexpr qreal kTolerance = 1e-3;

// Whether rect, on the screen, starts or ends inside a pixel; whole is then set to the pixels
// wholly inside it. False at whole factors, for rotated painters and empty rectangles.
bool misalignedOnScreen(const QPainter* painter, const QRect& rect, QRectF* whole)
{
    const QTransform toScreen = painter->deviceTransform();
    if (toScreen.type() > QTransform::TxScale || rect.isEmpty()) {
        return false;
    }
    const QRectF onScreen = toScreen.mapRect(QRectF(rect));
    *whole = DevicePixelStyle::wholePixelsInside(onScreen);
    return whole->width() >= 1 && whole->height() >= 1 && *whole != onScreen;
}

// Makes what painter draws next land where target says, in screen pixels.
void paintOnScreenAt(QPainter* painter, const QTransform& target)
{
    painter->setWorldTransform(target * painter->deviceTransform().inverted() * painter->worldTransform());
}

} // namespace

QRectF DevicePixelStyle::wholePixelsInside(const QRectF& onScreen)
{
    return QRectF(QPointF(std::ceil(onScreen.left() - kTolerance), std::ceil(onScreen.top() - kTolerance)),
                  QPointF(std::floor(onScreen.right() + kTolerance),
                          std::floor(onScreen.bottom() + kTolerance)));
}

void DevicePixelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    QRectF whole;
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_Frame || frame == nullptr || !misalignedOnScreen(painter, option->rect, &whole)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The frame is drawn one screen pixel wide on the outermost whole pixels: a line of one and a
    // half pixels cannot be drawn sharp, and half of it would be cut away.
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
    // edges fall on whole pixels inside it.
    const QRect& rect = option->rect;
    painter->save();
    paintOnScreenAt(painter, QTransform::fromTranslate(-rect.x(), -rect.y()) *
                                 QTransform::fromScale(whole.width() / rect.width(),
                                                       whole.height() / rect.height()) *
                                 QTransform::fromTranslate(whole.x(), whole.y()));
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    painter->restore();
}

} // namespace deckwright
