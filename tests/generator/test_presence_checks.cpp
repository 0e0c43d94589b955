/*
 * Tests the office presence checks against a FakeAutomation and a ScriptedMessageSeam. Each test
 * shares one FakeOffice with the automation object, so every call made is logged and can be
 * counted. The install check may only query installation, and it shows the missing-office message
 * when nothing is installed. A message box that throws must not escape it. The running check
 * attaches but never creates an office, and it matches the application name exactly. The open
 * warning shows a message only when an office is running and reports whether to stop.
 */
#include "generator/IsInstalled.h"
#include "generator/PowerPoint1.h"
#include "support/FakeObjectModel.h"
#include "support/ScriptedMessageSeam.h"

#include <QTest>
#include <stdexcept>

using namespace deckwright;
using namespace deckwright::fake;

namespace {

// Text, title, buttons and icon are compared whole against what the seam recorded, so any wording
// change must be mirrored here.
const Message kMissingMessage{
    QStringLiteral("LibreOffice Impress is not installed on this computer. You need "
                   "to have it installed to use this software."),
    QStringLiteral("Deckwright"), MessageButtons::Ok, MessageIcon::None};
const Message kOpenWarning{
    QStringLiteral("LibreOffice Impress may be open. It is recommended that you close "
                   "LibreOffice Impress first.\r\n\r\nWould you like to proceed anyway?"),
    QStringLiteral("Deckwright"), MessageButtons::YesNo, MessageIcon::None};

// A message seam whose every box fails, as a broken display would.
class FailingMessageSeam : public MessageSeam
{
public:
    // Registration is tied to the object's lifetime, so the failing seam is in force only while
    // the local variable in a test exists.
    FailingMessageSeam() { setMessageSeam(this); }
    ~FailingMessageSeam() override { setMessageSeam(nullptr); }
    // Every box throws, standing in for a display that cannot show anything.
    MessageAnswer show(const Message&) override { throw std::runtime_error("no display"); }
};

} // namespace

class TestPresenceChecks : public QObject
{
    Q_OBJECT

private slots:
    void installedCheckNeverStartsTheOffice_data();
    void installedCheckNeverStartsTheOffice();
    void installedCheckSwallowsAFailingMessage();
    void runningCheckOnlyAttachesAndWantsTheExactName_data();
    void runningCheckOnlyAttachesAndWantsTheExactName();
    void openWarningAsksOnlyWhenRunning_data();
    void openWarningAsksOnlyWhenRunning();
};

void TestPresenceChecks::installedCheckNeverStartsTheOffice_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QList<Message>>("messages");
    QTest::newRow("installed") << true << QList<Message>{};
    // A missing office yields exactly one message and no others.
    QTest::newRow("missing") << false << QList<Message>{kMissingMessage};
}

void TestPresenceChecks::installedCheckNeverStartsTheOffice()
{
    QFETCH(bool, installed);
    QFETCH(QList<Message>, messages);
    ScriptedMessageSeam seam;
    auto office = std::make_shared<FakeOffice>();
    FakeAutomation automation(office);
    automation.setInstalled(installed);

    IsInstalled::CheckPowerPointInstalled(automation);

    QCOMPARE(seam.shown(), messages);
    // The operation log must hold the installation query alone; any attach or create call would
    // appear here and fail the comparison.
    QCOMPARE(office->operations(), QStringList{QStringLiteral("Automation.isInstalled()")});
    QVERIFY(!automation.isRunning());
}

void TestPresenceChecks::installedCheckSwallowsAFailingMessage()
{
    FailingMessageSeam seam;
    auto office = std::make_shared<FakeOffice>();
    FakeAutomation automation(office);
    automation.setInstalled(false);
    // Passes just by returning: an exception leaving this call would fail the test, so the check
    // must catch the throw from the seam.
    IsInstalled::CheckPowerPointInstalled(automation);
}

void TestPresenceChecks::runningCheckOnlyAttachesAndWantsTheExactName_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownOffice");
    QTest::addColumn<QString>("failingOperation");
    QTest::addColumn<bool>("expected");
    // running: something answers on our pipe; ownOffice: an office of the user's that does not.
    QTest::newRow("not running") << false << "LibreOffice" << false << "" << false;
    QTest::newRow("running") << true << "LibreOffice" << false << "" << true;
    // The name must match exactly, so a different letter case or a longer name both count as not
    // running.
    QTest::newRow("other letter case") << true << "libreoffice" << false << "" << false;
    QTest::newRow("longer name") << true << "LibreOffice Impress" << false << "" << false;
    QTest::newRow("another program") << true << "Other Office" << false << "" << false;
    // A failure while attaching or while reading the name gives false rather than an exception.
    QTest::newRow("attach fails") << true << "LibreOffice" << false << "Automation.attach" << false;
    QTest::newRow("name fails") << true << "LibreOffice" << false << "Application.name" << false;
    // An office found for the user counts as running, even when nothing answers on the pipe.
    QTest::newRow("user's own office, not on our pipe") << false << "LibreOffice" << true << "" << true;
    // A foreign program on the pipe does not hide the user's own office.
    QTest::newRow("another program on our pipe, user's office beside it")
        << true << "Other Office" << true << "" << true;
    // A failure while looking for the user's office gives false.
    QTest::newRow("user's own office, looking fails")
        << false << "LibreOffice" << true << "Automation.isRunningForUser" << false;
}

void TestPresenceChecks::runningCheckOnlyAttachesAndWantsTheExactName()
{
    QFETCH(bool, running);
    QFETCH(QString, name);
    QFETCH(bool, ownOffice);
    QFETCH(QString, failingOperation);
    QFETCH(bool, expected);
    ScriptedMessageSeam seam;
    auto office = std::make_shared<FakeOffice>();
    FakeAutomation automation(office);
    automation.setRunning(running);
    automation.setRunningForUser(ownOffice);
    automation.application()->setName(name);
    // An empty string means no operation is made to fail.
    if (!failingOperation.isEmpty()) {
        office->failOn(failingOperation);
    }

    QCOMPARE(PowerPoint1::IsPowerPointRunning(automation), expected);

    // No row may create an office; the check only looks for one.
    QCOMPARE(office->count(QStringLiteral("Automation.create")), 0);
    // The running state is unchanged, so the check neither starts nor closes anything.
    QCOMPARE(automation.isRunning(), running);
    QVERIFY(seam.shown().isEmpty());
}

void TestPresenceChecks::openWarningAsksOnlyWhenRunning_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("stop");
    QTest::newRow("not running") << false << MessageAnswer::No << false;
    QTest::newRow("running, Yes") << true << MessageAnswer::Yes << false;
    QTest::newRow("running, No") << true << MessageAnswer::No << true;
}

void TestPresenceChecks::openWarningAsksOnlyWhenRunning()
{
    QFETCH(bool, running);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, stop);
    ScriptedMessageSeam seam;
    // An answer is queued for every row, but it is consumed only when the warning is actually
    // shown.
    seam.queueAnswer(answer);
    auto office = std::make_shared<FakeOffice>();
    FakeAutomation automation(office);
    automation.setRunning(running);

    // True means the caller should stop, which happens only when an office is running and the
    // answer is No.
    QCOMPARE(PowerPoint1::WarnPowerPointOpen(automation), stop);

    QCOMPARE(seam.shown(), running ? QList<Message>{kOpenWarning} : QList<Message>{});
    QCOMPARE(office->count(QStringLiteral("Automation.create")), 0);
}

QTEST_GUILESS_MAIN(TestPresenceChecks)
#include "test_presence_checks.moc"
