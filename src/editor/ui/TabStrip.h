#pragma once

#include <QStringList>
#include <QStyleOptionTab>
#include <QWidget>

namespace deckwright {

// A classic tab control that lays its tabs out in rows: a fixed number of equal-width tabs per
// row, a fixed tab height, and the page area below the rows. The row that holds the current tab
// always sits next to the page, as in the tab dialogs of desktop programs. The strip owns no
// pages: callers place their own widgets over pageRect().
class TabStrip : public QWidget
{
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    void setCaptions(const QStringList& captions);
    QStringList captions() const { return m_captions; }
    int count() const { return static_cast<int>(m_captions.size()); }

    void setTabsPerRow(int tabsPerRow);
    int tabsPerRow() const { return m_tabsPerRow; }
    void setTabHeight(int pixels);
    int tabHeight() const { return m_tabHeight; }
    int rowCount() const;

    int currentIndex() const { return m_currentIndex; }
    // Makes index current and emits tabClicked when it changes, whoever asks: the box that
    // shows the current tab's content must follow every change. Out-of-range indexes are ignored.
    void setCurrentIndex(int index);
    // Moves the current tab by steps, wrapping round from the last tab to the first and back.
    void cycleCurrentIndex(int steps);
    // The keys that switch sections, here and from inside a statement box: Ctrl+Tab and Ctrl+PgDn
    // to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous, wrapping. False, and nothing
    // done, for any other key.
    bool cycleByKey(const QKeyEvent& key);

    // Where tab index is drawn now (rows move when the current tab changes); empty when out of range.
    QRect tabRect(int index) const;
    // The area below the rows of tabs, framed as a raised page.
    QRect pageRect() const;

signals:
    // The current tab changed; previousTab is the tab that was current before.
    void tabClicked(int previousTab);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void announceCurrentTab(int previous);
    int rowOfTab(int index) const;
    int displayRowOfTab(int index) const;
    int tabAt(const QPoint& position) const;
    QStyleOptionTab tabOption(int index) const;
    QRect captionRect(int index) const;
    QString shownCaption(int index) const;
    void paintPage(QPainter& painter) const;
    void paintTab(QPainter& painter, int index) const;

    QStringList m_captions;
    int m_tabsPerRow = 1;
    int m_tabHeight = 20;
    int m_currentIndex = -1;
};

} // namespace deckwright
