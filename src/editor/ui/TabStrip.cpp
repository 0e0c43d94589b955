#include "editor/ui/TabStrip.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

namespace deckwright {
namespace {

// How far the current tab stands out beyond its neighbours, in pixels.
constexpr int kCurrentTabLift = 2;
// Room between a caption and the sides of its tab.
constexpr int kCaptionMargin = 4;

} // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TabStrip::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    if (m_captions.isEmpty()) {
        m_currentIndex = -1;
    } else if (m_currentIndex < 0 || m_currentIndex >= count()) {
        m_currentIndex = 0;
    }
    update();
}

void TabStrip::setTabsPerRow(int tabsPerRow)
{
    m_tabsPerRow = std::max(1, tabsPerRow);
    update();
}

void TabStrip::setTabHeight(int pixels)
{
    m_tabHeight = std::max(1, pixels);
    update();
}

int TabStrip::rowCount() const
{
    return (count() + m_tabsPerRow - 1) / m_tabsPerRow;
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_currentIndex) {
        return;
    }
    const int previous = m_currentIndex;
    m_currentIndex = index;
    update();
    emit tabClicked(previous);
}

int TabStrip::rowOfTab(int index) const
{
    return index / m_tabsPerRow;
}

int TabStrip::displayRowOfTab(int index) const
{
    // The current tab's row moves next to the page; the other rows keep their order above it.
    const int row = rowOfTab(index);
    if (m_currentIndex < 0) {
        return row;
    }
    const int currentRow = rowOfTab(m_currentIndex);
    if (row == currentRow) {
        return rowCount() - 1;
    }
    return row < currentRow ? row : row - 1;
}

QRect TabStrip::tabRect(int index) const
{
    if (index < 0 || index >= count()) {
        return {};
    }
    const int column = index % m_tabsPerRow;
    // Edges are spread over the whole width so that the rounding is shared out between tabs.
    const int left = column * width() / m_tabsPerRow;
    const int right = (column + 1) * width() / m_tabsPerRow;
    return QRect(left, displayRowOfTab(index) * m_tabHeight, right - left, m_tabHeight);
}

QRect TabStrip::pageRect() const
{
    const int top = rowCount() * m_tabHeight;
    return QRect(0, top, width(), std::max(0, height() - top));
}

int TabStrip::tabAt(const QPoint& position) const
{
    // The current tab stands out a little, so it is asked first.
    if (m_currentIndex >= 0 && tabRect(m_currentIndex)
                                   .adjusted(-kCurrentTabLift, -kCurrentTabLift, kCurrentTabLift, 0)
                                   .contains(position)) {
        return m_currentIndex;
    }
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(position)) {
            return i;
        }
    }
    return -1;
}

QString TabStrip::shownCaption(int index) const
{
    const int room = tabRect(index).width() - 2 * kCaptionMargin;
    return fontMetrics().elidedText(m_captions.at(index), Qt::ElideRight, room);
}

bool TabStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A caption cut short by a narrow tab is shown whole when the mouse rests on it.
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = tabAt(help->pos());
        if (index >= 0 && shownCaption(index) != m_captions.at(index)) {
            QToolTip::showText(help->globalPos(), m_captions.at(index), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPage(painter);
    for (int i = 0; i < count(); ++i) {
        if (i != m_currentIndex) {
            paintTab(painter, i);
        }
    }
    // Drawn last, so that it covers the page's top edge and joins the page.
    if (m_currentIndex >= 0) {
        paintTab(painter, m_currentIndex);
    }
}

void TabStrip::paintPage(QPainter& painter) const
{
    const QRect page = pageRect();
    if (page.height() < 2) {
        return;
    }
    const QPalette& colours = palette();
    const int left = page.left();
    const int top = page.top();
    const int right = page.right();
    const int bottom = page.bottom();
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(left, top, right - 1, top);
    painter.drawLine(left, top, left, bottom - 1);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(left, bottom, right, bottom);
    painter.drawLine(right, top, right, bottom);
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(left + 1, bottom - 1, right - 1, bottom - 1);
    painter.drawLine(right - 1, top + 1, right - 1, bottom - 1);
}

void TabStrip::paintTab(QPainter& painter, int index) const
{
    const bool current = index == m_currentIndex;
    QRect tab = tabRect(index);
    if (current) {
        // Stand out above the neighbours and reach one pixel down over the page's top edge.
        tab.adjust(-kCurrentTabLift, -kCurrentTabLift, kCurrentTabLift, 1);
        tab = tab.intersected(rect());
    }
    const QPalette& colours = palette();
    const int left = tab.left();
    const int top = tab.top();
    const int right = tab.right();
    const int bottom = tab.bottom();

    painter.fillRect(tab.adjusted(1, 1, -1, 0), colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(left, top + 2, left, bottom);
    painter.drawLine(left + 2, top, right - 2, top);
    painter.drawPoint(left + 1, top + 1);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(right, top + 2, right, bottom);
    painter.drawPoint(right - 1, top + 1);
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(right - 1, top + 2, right - 1, bottom);

    const QRect textArea = tabRect(index).adjusted(kCaptionMargin, current ? -1 : 0, -kCaptionMargin, 0);
    const QString caption = shownCaption(index);
    painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, caption);

    if (current && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        const QRect textBounds =
            painter.fontMetrics().boundingRect(textArea, Qt::AlignCenter | Qt::TextSingleLine, caption);
        option.rect = textBounds.adjusted(-2, -1, 2, 1).intersected(tab.adjusted(2, 2, -2, -1));
        option.backgroundColor = colours.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) {
        setCurrentIndex(index);
    }
}

void TabStrip::keyPressEvent(QKeyEvent* event)
{
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setCurrentIndex(std::max(0, m_currentIndex - 1));
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentIndex(std::min(count() - 1, m_currentIndex + 1));
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(count() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void TabStrip::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TabStrip::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace deckwright
