/*
 * Exercises TabStrip, a widget that lays captions out in rows of equal-width tabs of a fixed
 * height above a page rectangle. Every test starts from makeStrip's eight captions on an 832 by
 * 289 strip with 20-pixel tabs. The tests check row count and geometry, that the row holding the
 * current tab moves next to the page, and that clicks, keys and setCurrentIndex change the current
 * tab while tabClicked carries the index being left. Out-of-range indexes are ignored, and a
 * caption too long for its tab is offered whole as a tooltip.
 */
#include "editor/GuiTestMain.h"
#include "editor/ui/TabStrip.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>

using namespace deckwright;

namespace {

// Eight captions, so the layouts below give both full and partial last rows.
const QStringList kCaptions = {QStringLiteral("Zero"),  QStringLiteral("One"),  QStringLiteral("Two"),
                               QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Five"),
                               QStringLiteral("Six"),   QStringLiteral("Seven")};

} // namespace

class TestTabStrip : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndPage_data();
    void rowsAndPage();
    void currentRowMovesNextToPage();
    void clickingTabsSelectsThem();
    void arrowKeysMoveWithinStrip_data();
    void arrowKeysMoveWithinStrip();
    void programmaticChangesAreSignalledAndRangeChecked();
    void longCaptionIsShortenedNotClipped();

private:
    static std::unique_ptr<TabStrip> makeStrip(int tabsPerRow, int current);
};

// Captions are set before the current index, since setCurrentIndex ignores an index with no tab;
// the fixed size makes every pixel expectation below exact.
std::unique_ptr<TabStrip> TestTabStrip::makeStrip(int tabsPerRow, int current)
{
    auto strip = std::make_unique<TabStrip>();
    strip->setCaptions(kCaptions);
    strip->setTabsPerRow(tabsPerRow);
    strip->setTabHeight(20);
    strip->setCurrentIndex(current);
    strip->resize(832, 289);
    return strip;
}

void TestTabStrip::rowsAndPage_data()
{
    QTest::addColumn<int>("tabsPerRow");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lastRowTabs");
    // Rows are 8 divided by tabsPerRow, rounded up, and the last row holds the rest: five per row
    // gives 2 rows with 8 - 5 = 3 in the last.
    QTest::newRow("four per row") << 4 << 2 << 4;
    QTest::newRow("five per row") << 5 << 2 << 3;
    // Three per row gives 3 rows, the last holding 8 - 6 = 2.
    QTest::newRow("three per row") << 3 << 3 << 2;
    QTest::newRow("one row") << 8 << 1 << 8;
}

void TestTabStrip::rowsAndPage()
{
    QFETCH(int, tabsPerRow);
    QFETCH(int, rows);
    QFETCH(int, lastRowTabs);
    auto strip = makeStrip(tabsPerRow, 0);

    QCOMPARE(strip->rowCount(), rows);
    // The page starts below the tab rows: with 2 rows it is QRect(0, 40, 832, 249).
    QCOMPARE(strip->pageRect(), QRect(0, rows * 20, 832, 289 - rows * 20));
    QSet<int> rowTops;
    for (int i = 0; i < strip->count(); ++i) {
        const QRect tab = strip->tabRect(i);
        QCOMPARE(tab.height(), 20);
        // Equal widths, spread over the whole strip with no gaps.
        QVERIFY(qAbs(tab.width() - 832 / tabsPerRow) <= 1);
        // Every tab lies wholly above the page.
        QVERIFY(tab.bottom() < strip->pageRect().top());
        rowTops.insert(tab.top());
        for (int j = 0; j < i; ++j) {
            QVERIFY2(!tab.intersects(strip->tabRect(j)), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
        }
    }
    // Distinct tops count the rows actually drawn.
    QCOMPARE(rowTops.size(), rows);
    // Tabs fill rows in index order, so the last row starts at (rows - 1) * tabsPerRow, e.g. 6
    // with three per row.
    const int firstOfLastRow = (rows - 1) * tabsPerRow;
    QCOMPARE(strip->count() - firstOfLastRow, lastRowTabs);
    // QRect::right() is left + width - 1, so 831 means the first row's last tab ends exactly at
    // the strip's right edge.
    QCOMPARE(strip->tabRect(tabsPerRow - 1).right(), 831);
    // Indexes outside 0 to 7 give an empty rectangle.
    QVERIFY(strip->tabRect(-1).isEmpty());
    QVERIFY(strip->tabRect(8).isEmpty());
}

void TestTabStrip::currentRowMovesNextToPage()
{
    // Five per row: tabs 0 to 4 form row 0 and 5 to 7 row 1; with tab 0 current, row 0 sits
    // directly on the page and row 1 at the top.
    auto strip = makeStrip(5, 0);
    const int pageTop = strip->pageRect().top();
    QCOMPARE(strip->tabRect(0).bottom(), pageTop - 1);
    QCOMPARE(strip->tabRect(6).top(), 0);

    // Selecting tab 6 brings row 1 down onto the page and pushes row 0 up to y 0.
    strip->setCurrentIndex(6);
    QCOMPARE(strip->tabRect(6).bottom(), pageTop - 1);
    QCOMPARE(strip->tabRect(5).bottom(), pageTop - 1);
    QCOMPARE(strip->tabRect(0).top(), 0);
    QCOMPARE(strip->tabRect(4).top(), 0);

    // Three rows: the other rows keep their order above the current one.
    auto three = makeStrip(3, 0);
    QCOMPARE(three->tabRect(3).top(), 0);
    QCOMPARE(three->tabRect(6).top(), 20);
    QCOMPARE(three->tabRect(0).top(), 40);
    // Tab 4 is in row 1 (tabs 3 to 5), which moves down to y 40, while rows 0 and 2 keep their
    // order at 0 and 20.
    three->setCurrentIndex(4);
    QCOMPARE(three->tabRect(0).top(), 0);
    QCOMPARE(three->tabRect(6).top(), 20);
    QCOMPARE(three->tabRect(4).top(), 40);
}

void TestTabStrip::clickingTabsSelectsThem()
{
    auto strip = makeStrip(4, 4);
    strip->show();
    // Mouse events reach the strip only once its window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);

    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->tabRect(1).center());
    QCOMPARE(strip->currentIndex(), 1);
    QCOMPARE(clicked.size(), 1);
    // tabClicked carries the index being left, here 4, not the tab that was clicked.
    QCOMPARE(clicked.at(0).at(0).toInt(), 4);
    // Without a focus window, as on a headless platform, focus cannot be checked, so that case is
    // let through.
    QVERIFY(strip->hasFocus() || !QGuiApplication::focusWindow());

    // The same tab again, the page and another mouse button change nothing.
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->tabRect(1).center());
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->pageRect().center());
    QTest::mouseClick(strip.get(), Qt::RightButton, {}, strip->tabRect(7).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(strip->currentIndex(), 1);

    // Row 0 now sits next to the page, so tab 7 is drawn on the top row.
    QCOMPARE(strip->tabRect(7).top(), 0);
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->tabRect(7).center());
    QCOMPARE(strip->currentIndex(), 7);
    // The second emission carries 1, the tab current before this click.
    QCOMPARE(clicked.at(1).at(0).toInt(), 1);
}

void TestTabStrip::arrowKeysMoveWithinStrip_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Four per row; Right and Down both go to the next index and Left and Up to the previous one,
    // whatever row the tab is on.
    QTest::newRow("right") << 4 << int(Qt::Key_Right) << 5;
    QTest::newRow("down") << 4 << int(Qt::Key_Down) << 5;
    QTest::newRow("left") << 4 << int(Qt::Key_Left) << 3;
    QTest::newRow("up") << 4 << int(Qt::Key_Up) << 3;
    // Tab 3 ends row 0, so Right goes on to tab 4 in the next row.
    QTest::newRow("right across rows") << 3 << int(Qt::Key_Right) << 4;
    // Neither end wraps round.
    QTest::newRow("left at first stays") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("right at last stays") << 7 << int(Qt::Key_Right) << 7;
    QTest::newRow("home") << 5 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 2 << int(Qt::Key_End) << 7;
}

void TestTabStrip::arrowKeysMoveWithinStrip()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    auto strip = makeStrip(4, start);
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);
    QTest::keyClick(strip.get(), static_cast<Qt::Key>(key));
    QCOMPARE(strip->currentIndex(), expected);
    // A key that changes nothing emits nothing; otherwise there is one emission carrying the start
    // index.
    QCOMPARE(clicked.size(), expected == start ? 0 : 1);
    if (expected != start) {
        QCOMPARE(clicked.at(0).at(0).toInt(), start);
    }
}

void TestTabStrip::programmaticChangesAreSignalledAndRangeChecked()
{
    auto strip = makeStrip(4, 0);
    QSignalSpy clicked(strip.get(), &TabStrip::tabClicked);
    // A change made in code is signalled like a click, carrying the previous index 0.
    strip->setCurrentIndex(3);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 0);
    // Each of these is out of range for eight tabs and is ignored without a signal.
    for (int wrong : {-1, 8, 100}) {
        strip->setCurrentIndex(wrong);
    }
    QCOMPARE(strip->currentIndex(), 3);
    QCOMPARE(clicked.size(), 1);

    // Fewer captions than the current index: the current tab stays a real one.
    strip->setCaptions({QStringLiteral("A"), QStringLiteral("B")});
    // With two captions index 3 no longer exists, and the strip falls back to 0 rather than to the
    // last tab.
    QCOMPARE(strip->currentIndex(), 0);
    strip->setCaptions({});
    // No captions leave no current tab (-1) and no rows.
    QCOMPARE(strip->currentIndex(), -1);
    QCOMPARE(strip->rowCount(), 0);
}

void TestTabStrip::longCaptionIsShortenedNotClipped()
{
    auto strip = makeStrip(4, 0);
    strip->setCaptions({QStringLiteral("A caption far too long to fit on one narrow tab of this strip"),
                        QStringLiteral("Short")});
    // At 200 pixels with four per row each tab is about 50 pixels wide, too narrow for the first
    // caption but not for "Short".
    strip->resize(200, 100);
    QHelpEvent help(QEvent::ToolTip, strip->tabRect(0).center(),
                    strip->mapToGlobal(strip->tabRect(0).center()));
    // The whole caption is offered when the tab can show only part of it, and not otherwise.
    QVERIFY(QApplication::sendEvent(strip.get(), &help));
    QVERIFY(help.isAccepted());
    QHelpEvent shortHelp(QEvent::ToolTip, strip->tabRect(1).center(),
                         strip->mapToGlobal(strip->tabRect(1).center()));
    QApplication::sendEvent(strip.get(), &shortHelp);
    QVERIFY(!shortHelp.isAccepted());
}

DECKWRIGHT_GUI_TEST_MAIN(TestTabStrip)
#include "TestTabStrip.moc"
