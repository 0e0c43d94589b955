/*
 * Draws and drives a tab control whose tabs sit in rows of equal width above a page area.
 * Captions, tabs per row and tab height define the grid, and the row holding the current tab is
 * moved down so it sits just above the page. Geometry flows from rowOfTab through displayRowOfTab
 * to tabRect, which painting, hit testing, tooltips and the accessible interface all read. Mouse
 * clicks, keys and accessible actions change the current tab through setCurrentIndex, which
 * repaints, notifies assistive technology and emits tabClicked. The style draws the tab shapes and
 * the page frame, but the strip draws the captions itself.
 */
#include "editor/ui/TabStrip.h"

#include "editor/ui/TabStripAccessible.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>

namespace deckwright {
namespace {

// Room between a caption and the sides of its tab.
constexpr int kCaptionMargin = 3;

} // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Called from every constructor; the static guard inside installFactory registers the factory
    // only once per process.
    TabStripAccessible::installFactory();
}

void TabStrip::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    // The current index is kept while it stays in range, so no tabClicked or announcement is sent
    // here. Example: current 4 and three new captions gives current 0; an empty list gives -1.
    if (m_captions.isEmpty()) {
        m_currentIndex = -1;
    } else if (m_currentIndex < 0 || m_currentIndex >= count()) {
        m_currentIndex = 0;
    }
    update();
}

void TabStrip::setTabsPerRow(int tabsPerRow)
{
    // Clamped to at least 1 because rowOfTab, tabRect and tabOption divide by it.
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
    // Division rounded up: 7 tabs at 3 per row gives (7 + 2) / 3 = 3 rows. With no tabs there are
    // 0 rows, so the page starts at the top.
    return (count() + m_tabsPerRow - 1) / m_tabsPerRow;
}

void TabStrip::setCurrentIndex(int index)
{
    // Choosing the tab that is already current does nothing at all: no repaint, no announcement
    // and no signal.
    if (index < 0 || index >= count() || index == m_currentIndex) {
        return;
    }
    const int previous = m_currentIndex;
    m_currentIndex = index;
    update();
    announceCurrentTab(previous);
    emit tabClicked(previous);
}

void TabStrip::cycleCurrentIndex(int steps)
{
    if (count() == 0) {
        return;
    }
    // The second modulo keeps the result non-negative, since C++ % keeps the sign of the left
    // operand. Example: 5 tabs, current 0, steps -1 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4.
    setCurrentIndex(((m_currentIndex + steps) % count() + count()) % count());
}

bool TabStrip::cycleByKey(const QKeyEvent& key)
{
    // Without Ctrl no key is taken. Qt reports Shift+Tab as Key_Backtab, so Ctrl+Shift+Tab reaches
    // the Backtab case.
    if (!(key.modifiers() & Qt::ControlModifier)) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_PageDown:
        cycleCurrentIndex(1);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
        cycleCurrentIndex(-1);
        return true;
    default:
        return false;
    }
}

void TabStrip::announceCurrentTab(int previous)
{
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(this);
    if (!strip) {
        return;
    }
    // The old tab loses "selected" and the new one gains it, so both get a state-change event.
    // child() returns nullptr for an index outside the strip, and that tab is skipped.
    for (const int tab : {previous, m_currentIndex}) {
        if (QAccessibleInterface* child = strip->child(tab)) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(child, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(m_currentIndex);
    QAccessible::updateAccessibility(&selection);
    // Focus is announced only while the strip has keyboard focus, matching focusChild, which
    // reports a tab only then.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_currentIndex);
        QAccessible::updateAccessibility(&focus);
    }
}

int TabStrip::rowOfTab(int index) const
{
    // Logical row, before the current tab's row is moved to the bottom.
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
    // Example with 3 rows and the current tab in row 0: row 0 shows as 2, row 1 as 0, row 2 as 1.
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
    // Example: width 100 and 3 per row gives edges 0, 33, 66, 100, so the widths are 33, 33 and
    // 34.
    const int right = (column + 1) * width() / m_tabsPerRow;
    return QRect(left, displayRowOfTab(index) * m_tabHeight, right - left, m_tabHeight);
}

QRect TabStrip::pageRect() const
{
    // The page starts below every row; its height drops to 0 when the widget is shorter than the
    // rows.
    const int top = rowCount() * m_tabHeight;
    return QRect(0, top, width(), std::max(0, height() - top));
}

int TabStrip::tabAt(const QPoint& position) const
{
    // Tabs never overlap, so the first hit is the only one; a point on the page returns -1.
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(position)) {
            return i;
        }
    }
    return -1;
}

QRect TabStrip::captionRect(int index) const
{
    // Clear of the tab's outline above and below, so that no letter, descenders included, ever
    // touches a line.
    QRect area = tabRect(index).adjusted(kCaptionMargin, 1, -kCaptionMargin, -1);
    // The style draws tabs that are not current with their top a little lower, their bottom
    // where it was: the caption is centred in what is left, not moved onto the bottom line.
    if (index != m_currentIndex) {
        // The shift comes from the style and may be zero.
        area.setTop(area.top() + style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, nullptr, this));
    }
    return area;
}

QString TabStrip::shownCaption(int index) const
{
    // Painting and the tooltip both use this one elided string, so a tooltip appears exactly when
    // the drawn caption was cut.
    return fontMetrics().elidedText(m_captions.at(index), Qt::ElideRight, captionRect(index).width());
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
            // This also covers a mouse over no tab. The event is still reported as handled, so
            // QWidget never shows its own tooltip here.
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
    // The tabs that are not current are painted first, so the current one overlaps its neighbours.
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
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    // The page is stretched upward by the style's overlap, so its top edge runs under the bottom
    // of the tabs.
    option.rect = pageRect().adjusted(0, -overlap, 0, 0);
    painter.fillRect(option.rect, palette().color(QPalette::Button));
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    if (m_currentIndex >= 0) {
        option.selectedTabRect = tabRect(m_currentIndex);
        // The current tab's row is always the last displayed row, and it is described to the style
        // as the tab bar.
        option.tabBarRect = QRect(0, option.selectedTabRect.top(), width(), m_tabHeight);
        option.tabBarSize = option.tabBarRect.size();
    }
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

QStyleOptionTab TabStrip::tabOption(int index) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.rect = tabRect(index);
    const int column = index % m_tabsPerRow;
    const int rowStart = index - column;
    // The last index of this tab's own row, shortened for a partial last row. Example: 7 tabs at 3
    // per row, index 6 has rowStart 6 and rowEnd min(7, 9) - 1 = 6, so it is OnlyOneTab.
    const int rowEnd = std::min(count(), rowStart + m_tabsPerRow) - 1;
    if (rowStart == rowEnd) {
        option.position = QStyleOptionTab::OnlyOneTab;
    } else if (index == rowStart) {
        option.position = QStyleOptionTab::Beginning;
    } else if (index == rowEnd) {
        option.position = QStyleOptionTab::End;
    } else {
        option.position = QStyleOptionTab::Middle;
    }
    option.selectedPosition = QStyleOptionTab::NotAdjacent;
    // A neighbour counts only within the same row, so the last tab of one row never looks adjacent
    // to the first tab of the next.
    if (m_currentIndex == index - 1 && index != rowStart) {
        option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
    } else if (m_currentIndex == index + 1 && index != rowEnd) {
        option.selectedPosition = QStyleOptionTab::NextIsSelected;
    }
    // initFrom sets HasFocus on every tab while the strip has focus; only the current tab gets it
    // back.
    option.state &= ~QStyle::State_HasFocus;
    if (index == m_currentIndex) {
        option.state |= QStyle::State_Selected;
        if (hasFocus()) {
            option.state |= QStyle::State_HasFocus;
        }
    }
    return option;
}

void TabStrip::paintTab(QPainter& painter, int index) const
{
    const QStyleOptionTab option = tabOption(index);
    style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);

    // The caption is drawn here rather than by the style, whose margins would cut the longer
    // captions short on tabs of a fixed width.
    const QRect area = captionRect(index);
    const QString caption = shownCaption(index);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, caption);
    if (index == m_currentIndex && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the caption text, widened by 2 pixels on each side, and is clipped
        // inside the tab's outline.
        focus.rect = painter.fontMetrics()
                         .boundingRect(area, Qt::AlignCenter | Qt::TextSingleLine, caption)
                         .adjusted(-2, 0, 2, 0)
                         .intersected(option.rect.adjusted(2, 2, -2, -1));
        focus.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; clicks on the page area change nothing.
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
    // With no tabs every key goes on to QWidget.
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The Ctrl keys are checked first and wrap round, while plain arrows stop at the ends. Left on
    // tab 0 asks for 0 again, which setCurrentIndex ignores.
    if (cycleByKey(*event)) {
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
    // Focus changes the current tab's HasFocus state and its focus frame, so the strip must
    // repaint.
    update();
    QWidget::focusInEvent(event);
    // The strip as a whole took the focus; a screen reader names the tab that has it.
    if (m_currentIndex >= 0) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_currentIndex);
        QAccessible::updateAccessibility(&focus);
    }
}

void TabStrip::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace deckwright
