#include "editor/ui/PictureBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace deckwright {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The panel is a stop of the keyboard tab order, but a click on it is not meant to take
    // the caret away from the box the user is writing in.
    setFocusPolicy(Qt::TabFocus);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (hasFocus()) {
        // A panel shows no caret of its own, so the focus would be invisible without this.
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        option.backgroundColor = palette().color(backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void PictureBox::focusInEvent(QFocusEvent* event)
{
    update();
    QFrame::focusInEvent(event);
}

void PictureBox::focusOutEvent(QFocusEvent* event)
{
    update();
    QFrame::focusOutEvent(event);
}

} // namespace deckwright
