// The fake object model stands in for the office in generator tests, so its text model and its
// planned failures must behave as documented, or those tests would prove nothing.

#include "support/FakeObjectModel.h"

#include <QTest>

using namespace deckwright;
using namespace deckwright::fake;

class TestFakeObjectModel : public QObject
{
    Q_OBJECT

private slots:
    void rangesFollowTheCrLfTextModel_data();
    void rangesFollowTheCrLfTextModel();
    void plannedFailuresHitTheChosenCallOnly();
    void officeLifecycle();
};

void TestFakeObjectModel::rangesFollowTheCrLfTextModel_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("rangeText");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("empty text: range at 1 holds nothing") << "" << 1 << -1 << ""
                                                          << "a\r\n"
                                                          << QStringList{"a", ""};
    QTest::newRow("at the text's length: appends after the break") << "ab\r\n"
                                                                   << 4 << -1 << ""
                                                                   << "x\r\n"
                                                                   << QStringList{"ab", "x", ""};
    QTest::newRow("on a CR: the break itself") << "ab\r\ncd" << 3 << -1 << "\r\n"
                                               << " " << QStringList{"ab cd"};
    QTest::newRow("on a character") << "ab\r\ncd" << 2 << -1 << "b"
                                    << "B" << QStringList{"aB", "cd"};
    QTest::newRow("n characters from an LF start after the break") << "ab\r\n\tcd\r\n"
                                                                   << 4 << 3 << "\tcd"
                                                                   << "XYZ" << QStringList{"ab", "XYZ", ""};
    QTest::newRow("n characters across a break") << "ab\r\ncd" << 2 << 4 << "b\r\nc"
                                                 << "-" << QStringList{"a-d"};
    QTest::newRow("no characters") << "ab" << 2 << 0 << ""
                                   << "\n"
                                   << QStringList{"a", "b"};
    QTest::newRow("lone CR and LF end paragraphs") << "" << 1 << -1 << ""
                                                   << "a\rb\nc" << QStringList{"a", "b", "c"};
}

void TestFakeObjectModel::rangesFollowTheCrLfTextModel()
{
    QFETCH(QString, initial);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, rangeText);
    QFETCH(QString, written);
    QFETCH(QStringList, paragraphs);

    auto office = std::make_shared<FakeOffice>();
    auto slide = FakeSlide::create(office, 1);
    auto shape = slide->addShape(QStringLiteral("Box"), initial);
    const auto whole = shape->textFrame()->textRange();
    QCOMPARE(whole->text(), initial);
    const auto range = whole->characters(start, length);
    QCOMPARE(range->text(), rangeText);
    range->setText(written);
    QCOMPARE(shape->body().paragraphTexts(), paragraphs);
    QCOMPARE(whole->text(), paragraphs.join(QStringLiteral("\r\n")));
}

void TestFakeObjectModel::plannedFailuresHitTheChosenCallOnly()
{
    auto office = std::make_shared<FakeOffice>();
    auto slide = FakeSlide::create(office, 3);
    auto shape = slide->addShape(QStringLiteral("Box"), QStringLiteral("old"));
    const auto range = shape->textFrame()->textRange();
    office->clearCalls();

    office->failOn(QStringLiteral("TextRange.setText"), 2, QStringLiteral("second write refused"));
    range->setText(QStringLiteral("one"));
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, range->setText(QStringLiteral("two")));
    range->setText(QStringLiteral("three"));
    QCOMPARE(shape->body().text(), QStringLiteral("three"));

    office->failOnCall(2);
    slide->select();
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, range->setText(QStringLiteral("four")));
    QCOMPARE(shape->body().text(), QStringLiteral("three")); // a refused call changes nothing

    office->failOn(QStringLiteral("Slide.select"), 0);
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, slide->select());
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, slide->select());
    office->clearFailures();
    slide->select();

    QCOMPARE(office->operations(),
             QStringList({"TextRange.setText(one)", "TextRange.setText(two)", "TextRange.setText(three)",
                          "Slide.select()", "TextRange.setText(four)", "Slide.select()", "Slide.select()",
                          "Slide.select()"}));
    QList<bool> failed;
    for (const FakeCall& call : office->calls()) {
        failed << call.failed;
    }
    QCOMPARE(failed, QList<bool>({false, true, false, false, true, true, true, false}));
}

void TestFakeObjectModel::officeLifecycle()
{
    auto office = std::make_shared<FakeOffice>();
    FakeAutomation automation(office);
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, automation.attach()); // nothing runs yet
    const auto created = automation.create();
    QCOMPARE(automation.attach(), created);
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, created->unselectActiveWindowSelection());

    const auto presentation = created->open(QStringLiteral("/nowhere/plan.pptx"));
    QCOMPARE(automation.application()->presentations().first()->slideCount(), 17);
    QCOMPARE(presentation->slide(4)->shape(QStringLiteral("Rectangle 18"))->name(),
             QStringLiteral("Rectangle 18"));
    QCOMPARE(presentation->slide(1)->shape(2)->textFrame()->textRange()->text(),
             QStringLiteral("Product name"));
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, presentation->slide(18));
    QVERIFY_THROWS_EXCEPTION(om::AutomationError,
                             presentation->slide(5)->shape(QStringLiteral("Rectangle 18")));
    const auto shape = presentation->slide(12)->shape(QStringLiteral("Rectangle 3"));
    shape->parent()->select();
    QCOMPARE(office->selectedSlide(), 12);
    created->unselectActiveWindowSelection();

    FakeAutomation missing(std::make_shared<FakeOffice>());
    missing.setInstalled(false);
    QVERIFY(!missing.isInstalled());
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, missing.create());
    QVERIFY_THROWS_EXCEPTION(om::AutomationError, missing.attach());
}

QTEST_APPLESS_MAIN(TestFakeObjectModel)
#include "test_fake_object_model.moc"
