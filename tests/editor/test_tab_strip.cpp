/*
 * Builds TabStrips of eight captions, 0 to 7, with a chosen number of tabs per row, 20-pixel rows
 * and an 832 by 289 size, and checks their geometry and behaviour. The tests cover how captions
 * wrap into rows above the page and how the current tab's row moves down next to the page. They
 * also cover how clicks and keys change the current tab and emit tabClicked, how the accessibility
 * interface mirrors the tabs, and how out-of-range indexes and shrinking captions are handled.
 */
#include "editor/ui/TabStrip.h"
#include "support/GuiTestMain.h"

#include <QAccessible>
#include <QSignalSpy>

using namespace deckwright;

class TestTabStrip : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndPage_data();
    void rowsAndPage();
    void currentRowMovesNextToPage();
    void mouseAndKeysChangeCurrentTab_data();
    void mouseAndKeysChangeCurrentTab();
    void programmaticChangesAreSignalledAndRangeChecked();
    void screenReaderPressesATab();

private:
    static std::unique_ptr<TabStrip> makeStrip(int tabsPerRow, int current)
    {
        auto strip = std::make_unique<TabStrip>();
        strip->setCaptions({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                            QStringLiteral("6"), QStringLiteral("7")});
        strip->setTabsPerRow(tabsPerRow);
        strip->setTabHeight(20);
        // The current index is set after the captions exist; with 20-pixel rows, n rows leave a
        // page 289 - 20n high.
        strip->setCurrentIndex(current);
        strip->resize(832, 289);
        return strip;
    }
};

void TestTabStrip::rowsAndPage_data()
{
    QTest::addColumn<int>("tabsPerRow");
    QTest::addColumn<int>("rows");
    // Rows are eight captions over tabsPerRow, rounded up: five per row gives five and a short row
    // of three, three per row gives 3, 3 and 2.
    QTest::newRow("four per row") << 4 << 2;
    QTest::newRow("five per row, last row short") << 5 << 2;
    QTest::newRow("three rows") << 3 << 3;
    QTest::newRow("one row") << 8 << 1;
}

void TestTabStrip::rowsAndPage()
{
    QFETCH(int, tabsPerRow);
    QFETCH(int, rows);
    auto strip = makeStrip(tabsPerRow, 0);
    QCOMPARE(strip->rowCount(), rows);
    // With three rows the page is QRect(0, 60, 832, 229).
    QCOMPARE(strip->pageRect(), QRect(0, rows * 20, 832, 289 - rows * 20));
    QSet<int> rowTops;
    for (int i = 0; i < strip->count(); ++i) {
        const QRect tab = strip->tabRect(i);
        QCOMPARE(tab.height(), 20);
        // A width may miss the exact share by a pixel: 832 / 3 is 277.33, so tabs are 277 or 278
        // wide.
        QVERIFY(qAbs(tab.width() - 832 / tabsPerRow) <= 1);
        rowTops.insert(tab.top());
        for (int j = 0; j < i; ++j) {
            QVERIFY(!tab.intersects(strip->tabRect(j)));
        }
    }
    // Distinct top edges count the rows actually used.
    QCOMPARE(rowTops.size(), rows);
    // Full rows reach the strip's right edge, with the rounding shared out between the tabs.
    QCOMPARE(strip->tabRect(tabsPerRow - 1).right(), 831);
    // Indexes outside 0 to 7 give an empty rectangle.
    QVERIFY(strip->tabRect(-1).isEmpty() && strip->tabRect(8).isEmpty());
}

void TestTabStrip::currentRowMovesNextToPage()
{
    auto strip = makeStrip(3, 0);
    const auto rowOf = [&strip](int tab) { return strip->tabRect(tab).top() / 20; };
    // Three per row makes rows {0,1,2}, {3,4,5}, {6,7}; with 0 current its row sits lowest, so the
    // order is 3's row, 6's row, 0's row.
    QCOMPARE((QList<int>{rowOf(3), rowOf(6), rowOf(0)}), (QList<int>{0, 1, 2}));
    // The current tab's row goes next to the page; the others keep their order above it.
    strip->setCurrentIndex(4);
    // With 4 current the middle row drops to the bottom and the other two keep their order.
    QCOMPARE((QList<int>{rowOf(0), rowOf(6), rowOf(4)}), (QList<int>{0, 1, 2}));
    strip->setCurrentIndex(7);
    QCOMPARE((QList<int>{rowOf(0), rowOf(3), rowOf(7)}), (QList<int>{0, 1, 2}));
}

void TestTabStrip::mouseAndKeysChangeCurrentTab_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    QTest::newRow("click other row") << 4 << "click 1" << 1;
    QTest::newRow("click current") << 4 << "click 4" << 4;
    QTest::newRow("click page") << 4 << "page" << 4;
    QTest::newRow("right button") << 4 << "right 1" << 4;
    QTest::newRow("right arrow") << 4 << "key right" << 5;
    // With four per row, the down arrow from 3 gives 4, the next index like the right arrow, not 7
    // a row below.
    QTest::newRow("down arrow") << 3 << "key down" << 4;
    QTest::newRow("left arrow") << 4 << "key left" << 3;
    QTest::newRow("left at first stays") << 0 << "key left" << 0;
    QTest::newRow("right at last stays") << 7 << "key right" << 7;
    QTest::newRow("home") << 5 << "key home" << 0;
    QTest::newRow("end") << 2 << "key end" << 7;
    QTest::newRow("ctrl+tab") << 2 << "key ctrl+tab" << 3;
    // Ctrl+Tab and Ctrl+Shift+Tab wrap around, while the arrows stop at the ends.
    QTest::newRow("ctrl+tab at last wraps") << 7 << "key ctrl+tab" << 0;
    QTest::newRow("ctrl+shift+tab at first wraps") << 0 << "key ctrl+shift+tab" << 7;
    QTest::newRow("ctrl+page down") << 3 << "key ctrl+pgdown" << 4;
    QTest::newRow("ctrl+page up") << 3 << "key ctrl+pgup" << 2;
}

void TestTabStrip::mouseAndKeysChangeCurrentTab()
{
    QFETCH(int, start);
    QFETCH(QString, input);
    QFETCH(int, expected);
    auto strip = makeStrip(4, start);
    strip->show();
    // The strip is shown and exposed before any input so the mouse and key events reach it.
    QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);
    const QStringList words = input.split(u' ');
    if (words.first() == QLatin1String("key")) {
        const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {"right", {Qt::Key_Right, {}}},
            {"down", {Qt::Key_Down, {}}},
            {"left", {Qt::Key_Left, {}}},
            {"home", {Qt::Key_Home, {}}},
            {"end", {Qt::Key_End, {}}},
            {"ctrl+tab", {Qt::Key_Tab, Qt::ControlModifier}},
            {"ctrl+shift+tab", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}},
            {"ctrl+pgdown", {Qt::Key_PageDown, Qt::ControlModifier}},
            {"ctrl+pgup", {Qt::Key_PageUp, Qt::ControlModifier}}};
        QVERIFY(keys.contains(words.at(1)));
        const auto [key, modifiers] = keys.value(words.at(1));
        QTest::keyClick(strip.get(), key, modifiers);
    } else {
        const QPoint where = words.first() == QLatin1String("page")
                                 ? strip->pageRect().center()
                                 : strip->tabRect(words.at(1).toInt()).center();
        QTest::mouseClick(strip.get(),
                          words.first() == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton, {},
                          where);
    }
    QCOMPARE(strip->currentIndex(), expected);
    // tabClicked fires only when the current tab changes, and its first argument is the index that
    // was current before.
    QCOMPARE(clicked.size(), expected == start ? 0 : 1);
    if (expected != start) {
        QCOMPARE(clicked.first().first().toInt(), start);
    }

    // A screen reader sees a list of tabs named by their captions, the current one selected.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip.get());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), strip->count());
    for (int i = 0; i < strip->count(); ++i) {
        QAccessibleInterface* tab = list->child(i);
        QVERIFY(tab && tab->isValid());
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), strip->captions().at(i));
        QCOMPARE(tab->state().selected, i == expected);
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), i);
        // Accessible rectangles are in screen coordinates, so each is mapped back to the strip to
        // compare with tabRect; childAt takes screen coordinates too.
        const QRect local(strip->mapFromGlobal(tab->rect().topLeft()), tab->rect().size());
        QCOMPARE(local, strip->tabRect(i));
        QCOMPARE(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
    }
}

void TestTabStrip::screenReaderPressesATab()
{
    auto strip = makeStrip(4, 4);
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);
    // Child 6 is the tab captioned 6, away from the current 4.
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(strip.get())->child(6);
    QAccessibleActionInterface* actions = tab->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(strip->currentIndex(), 6);
    QCOMPARE(clicked.size(), 1);
    // A tab whose caption has gone away is no longer valid and presses nothing.
    strip->setCaptions({QStringLiteral("A"), QStringLiteral("B")});
    // Once the captions shrink to two, the interface held for tab 6 points past the end and
    // reports itself invalid.
    QVERIFY(!tab->isValid());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(strip.get())->childCount(), 2);
}

void TestTabStrip::programmaticChangesAreSignalledAndRangeChecked()
{
    auto strip = makeStrip(4, 0);
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);
    // Only 3 is in range; -1, 8 and 100 are ignored, leaving one signal for the move from 0 to 3.
    for (int index : {3, -1, 8, 100}) {
        strip->setCurrentIndex(index);
    }
    QCOMPARE(strip->currentIndex(), 3);
    QCOMPARE(clicked.size(), 1);
    // Fewer captions than the current index: the current tab stays a real one.
    strip->setCaptions({QStringLiteral("A"), QStringLiteral("B")});
    // Shrinking to two captions resets the current tab from 3 to the first, not the last; no
    // captions leave -1.
    QCOMPARE(strip->currentIndex(), 0);
    strip->setCaptions({});
    QCOMPARE(strip->currentIndex(), -1);
}

DECKWRIGHT_GUI_TEST_MAIN(TestTabStrip)
#include "test_tab_strip.moc"
