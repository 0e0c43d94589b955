#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace deckwright {

class TabStrip;

// What a screen reader sees of a TabStrip: a page tab list whose children are the tabs, each
// named by its caption and selected while it is current. The strip draws its tabs itself, so
// without this the reader would find one nameless, empty object.
class TabStripAccessible : public QAccessibleWidget
{
public:
    explicit TabStripAccessible(TabStrip* strip);
    ~TabStripAccessible() override;

    // Makes Qt's accessibility answer for every TabStrip with this interface.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    TabStrip* strip() const;

    // The tabs' interfaces are made when first asked for and live as long as the strip's.
    mutable QHash<int, QAccessible::Id> m_tabs;
};

// One tab of a TabStrip. Pressing it makes it current, just as a click does.
class TabStripTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabStripTabAccessible(TabStrip* strip, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TabStrip> m_strip;
    int m_index;
};

} // namespace deckwright
