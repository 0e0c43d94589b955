/*
 * Presents TabStrip to assistive technology as a page tab list with one child per tab. A factory,
 * registered once per process, creates the list interface for each strip. Tab interfaces are
 * created lazily, registered with QAccessible and cached by index. Each tab reads its caption,
 * screen rectangle and state from the strip on every call, so it stays current as tabs move. Its
 * single press action calls setCurrentIndex, the same path a mouse click takes.
 */
#include "editor/ui/TabStripAccessible.h"

#include "editor/ui/TabStrip.h"

#include <QWidget>
#include <QWindow>

namespace deckwright {
namespace {

QAccessibleInterface* tabStripFactory(const QString&, QObject* object)
{
    if (auto* strip = qobject_cast<TabStrip*>(object)) {
        return new TabStripAccessible(strip);
    }
    return nullptr;
}

} // namespace

TabStripAccessible::TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList)
{
}

TabStripAccessible::~TabStripAccessible()
{
    // Only tabs that child() created are in the cache; their registered interfaces are deleted
    // with the list.
    for (const QAccessible::Id id : std::as_const(m_tabs)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void TabStripAccessible::installFactory()
{
    // A function-local static runs its initializer once, even with concurrent callers.
    static const bool installed = [] {
        QAccessible::installFactory(tabStripFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TabStrip* TabStripAccessible::strip() const
{
    return static_cast<TabStrip*>(widget());
}

int TabStripAccessible::childCount() const
{
    return strip()->count();
}

QAccessibleInterface* TabStripAccessible::child(int index) const
{
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Returns the cached tab, so repeated queries and the events in announceCurrentTab refer to
    // the same object.
    if (const auto found = m_tabs.constFind(index); found != m_tabs.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* tab = new TabStripTabAccessible(strip(), index);
    // The cache keeps the registration id rather than the pointer, and indexOfChild searches by
    // that id.
    m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int TabStripAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // A linear search over the cached tabs; an interface that child() did not create gives -1.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it) {
        if (it.value() == id) {
            return it.key();
        }
    }
    return -1;
}

QAccessibleInterface* TabStripAccessible::childAt(int x, int y) const
{
    // Accessibility clients pass screen coordinates, but tabRect is in strip coordinates.
    const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
        if (strip()->tabRect(i).contains(local)) {
            return child(i);
        }
    }
    return nullptr;
}

QAccessibleInterface* TabStripAccessible::focusChild() const
{
    return strip()->hasFocus() ? child(strip()->currentIndex()) : nullptr;
}

TabStripTabAccessible::TabStripTabAccessible(TabStrip* strip, int index) : m_strip(strip), m_index(index) {}

bool TabStripTabAccessible::isValid() const
{
    // Only the upper bound is checked, because child() never creates a negative index. A tab
    // beyond a shortened caption list becomes invalid.
    return m_strip && m_index < m_strip->count();
}

QWindow* TabStripTabAccessible::window() const
{
    return m_strip ? m_strip->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TabStripTabAccessible::parent() const
{
    return m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
}

QString TabStripTabAccessible::text(QAccessible::Text t) const
{
    if (!isValid() || t != QAccessible::Name) {
        return {};
    }
    return m_strip->captions().at(m_index);
}

QRect TabStripTabAccessible::rect() const
{
    if (!isValid()) {
        return {};
    }
    const QRect local = m_strip->tabRect(m_index);
    // Accessibility rectangles are in screen coordinates, so the local top-left corner is mapped
    // to global.
    return QRect(m_strip->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State TabStripTabAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = m_index == m_strip->currentIndex();
    // Only the current tab can be focused, and only while the strip holds keyboard focus.
    state.focused = state.selected && m_strip->hasFocus();
    state.invisible = !m_strip->isVisible();
    state.disabled = !m_strip->isEnabled();
    return state;
}

void* TabStripTabAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList TabStripTabAccessible::actionNames() const
{
    return {pressAction()};
}

void TabStripTabAccessible::doAction(const QString& actionName)
{
    if (isValid() && actionName == pressAction()) {
        m_strip->setCurrentIndex(m_index);
    }
}

} // namespace deckwright
