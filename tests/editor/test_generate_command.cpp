#include "editor/ui/Form1.h"
#include "generator/Pause.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "support/FakeObjectModel.h"
#include "support/Form1Controls.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedMessageSeam.h"
#include "support/ShownReports.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

using namespace deckwright;
using namespace deckwright::test;
using namespace deckwright::fake;

namespace {

const Message kClosedFirst{QStringLiteral("Make sure LibreOffice Impress is closed first."),
                           QStringLiteral("Deckwright"), MessageButtons::Ok, MessageIcon::None};

// Answers like ScriptedMessageSeam but fails every Yes/No box, as a broken display would.
class FailingQuestionSeam : public ScriptedMessageSeam
{
public:
    MessageAnswer show(const Message& message) override
    {
        if (message.buttons == MessageButtons::YesNo) {
            throw std::runtime_error("The question could not be shown.");
        }
        return ScriptedMessageSeam::show(message);
    }
};

// The main window with a store, a program folder holding a template and a temporary folder of
// its own, driving a fake office. The pause hook runs an action at a chosen pause.
struct Window
{
    QTemporaryDir folder;
    SettingsStore store{folder.filePath(QStringLiteral("settings.sqlite"))};
    std::shared_ptr<FakeOffice> office = std::make_shared<FakeOffice>();
    FakeAutomation automation{office};
    Form1 form{store};
    int pauses = 0;
    QHash<int, std::function<void()>> duringPause;

    Window()
    {
        QFile file(folder.filePath(QStringLiteral("marketing_plan.pptx")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("template");
        }
        qputenv("TEMP", QFile::encodeName(folder.path()));
        form.setAutomation(&automation);
        form.setProgramFolder(folder.path());
        txtProductName(form)->setText(QStringLiteral("Acme Marketing Plan"));
        store.SaveSetting(kApplicationName, kProductTitle, PlanSections::all()[0].key,
                          QStringLiteral("Point"));
        LessonPlan::setPauseHook([this](float) {
            ++pauses;
            if (const auto action = duringPause.value(pauses)) {
                action();
            }
        });
        form.show();
    }

    ~Window() { LessonPlan::setPauseHook(nullptr); }

    void click() { QTest::mouseClick(PushButton1(form), Qt::LeftButton); }
};

} // namespace

class TestGenerateCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void generatesAtOnceWhenNoOfficeRuns();
    void runningOfficeAsksFirst_data();
    void runningOfficeAsksFirst();
    void failedWarningStillGenerates();
    void clickDuringARunIsRefused();
    void closingDuringARunStopsIt();
    void passedOverTemplateChoiceIsSaid();
};

void TestGenerateCommand::generatesAtOnceWhenNoOfficeRuns()
{
    ScriptedMessageSeam seam;
    Window window;

    window.click();

    QCOMPARE(seam.shown().size(), 0);
    QCOMPARE(window.automation.application()->presentations().size(), 1);
    QCOMPARE(window.automation.application()
                 ->presentations()[0]
                 ->fakeSlide(1)
                 ->fakeShape(2)
                 ->body()
                 .paragraphTexts(),
             (QStringList{"Acme ", "Marketing Plan"}));
    QVERIFY(!window.form.isGenerating());
}

void TestGenerateCommand::runningOfficeAsksFirst_data()
{
    QTest::addColumn<QString>("office");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<int>("presentations");
    // What a declined run asked of the office: whether it runs, and nothing else.
    QTest::addColumn<QStringList>("asked");
    const QStringList onPipe{"Automation.attach()", "Application.name()"};
    const QStringList usersOwn{"Automation.attach()", "Automation.isRunningForUser()"};
    QTest::newRow("ours, Yes generates") << "ours" << MessageAnswer::Yes << 1 << onPipe;
    QTest::newRow("ours, No stops with a message") << "ours" << MessageAnswer::No << 0 << onPipe;
    QTest::newRow("user's own, Yes generates") << "user's own" << MessageAnswer::Yes << 1 << usersOwn;
    QTest::newRow("user's own, No stops with a message")
        << "user's own" << MessageAnswer::No << 0 << usersOwn;
    // Nothing runs, so nothing is asked; the run's own reports are all the user sees.
    QTest::newRow("not installed") << "none" << MessageAnswer::Yes << 0 << QStringList{};
}

void TestGenerateCommand::runningOfficeAsksFirst()
{
    QFETCH(QString, office);
    QFETCH(MessageAnswer, answer);
    QFETCH(int, presentations);
    QFETCH(QStringList, asked);
    ScriptedMessageSeam seam;
    seam.queueAnswer(answer);
    Window window;
    window.automation.setRunning(office == "ours");
    window.automation.setRunningForUser(office == "user's own");
    window.automation.setInstalled(office != "none");

    window.click();

    QCOMPARE(window.automation.application()->presentations().size(), presentations);
    if (office == "none") {
        // Any other message would show as -1.
        // Without a running program the run stops at the attach step: one report for the start,
        // one that says the run stopped, none for the steps that had nothing to work on.
        QCOMPARE(reportedLines(seam, kLocationGenerateMarketPlan), (QList<int>{100, 102}));
        return;
    }
    QCOMPARE(seam.shown().first().buttons, MessageButtons::YesNo);
    QCOMPARE(seam.shown().size(), answer == MessageAnswer::No ? 2 : 1);
    if (answer == MessageAnswer::No) {
        QCOMPARE(seam.shown().last(), kClosedFirst);
        QCOMPARE(window.office->operations(), asked);
    }
}

void TestGenerateCommand::failedWarningStillGenerates()
{
    FailingQuestionSeam seam;
    Window window;
    window.automation.setRunning(true);

    window.click();

    QCOMPARE(reportedLines(seam, kLocationPushButton1Click), QList<int>{100});
    QCOMPARE(seam.shown().size(), 1);
    QCOMPARE(window.automation.application()->presentations().size(), 1);
}

void TestGenerateCommand::clickDuringARunIsRefused()
{
    ScriptedMessageSeam seam;
    Window window;
    window.duringPause.insert(1, [&window] { window.click(); });

    window.click();

    QCOMPARE(window.office->count(QStringLiteral("Automation.create")), 1);
    QCOMPARE(seam.shown().size(), 0);

    // Once the run is over the button works again; the office it left open now counts as
    // running, so the user is asked first.
    window.click();
    QCOMPARE(seam.shown().size(), 1);
    QCOMPARE(seam.shown().first().buttons, MessageButtons::YesNo);
    QCOMPARE(window.office->count(QStringLiteral("Automation.create")), 2);
}

void TestGenerateCommand::closingDuringARunStopsIt()
{
    ScriptedMessageSeam seam;
    Window window;
    window.duringPause.insert(2, [&window] {
        window.form.close();
        window.office->clearCalls();
    });

    window.click();

    QCOMPARE(seam.shown().size(), 0);
    QVERIFY(!window.form.isVisible());
    QCOMPARE(window.office->operations(), QStringList{});
    QCOMPARE(window.pauses, 2);
    QVERIFY(!window.form.isGenerating());
}

// A choice of template that is not the user's private file is passed over with one warning, and
// the deck is made from the program's own template all the same.
void TestGenerateCommand::passedOverTemplateChoiceIsSaid()
{
    ScriptedMessageSeam seam;
    Window window;
    const QString data = window.folder.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/deckwright")));
    QVERIFY(QFile::setPermissions(data + QStringLiteral("/deckwright"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile choice(data + QStringLiteral("/deckwright/chosen-template"));
    QVERIFY(choice.open(QIODevice::WriteOnly));
    choice.write("template.pptx\n");
    choice.close();
    QVERIFY(
        choice.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const std::optional<QByteArray> dataHome =
        qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt;
    const auto restore = qScopeGuard(
        [&dataHome] { dataHome ? qputenv("XDG_DATA_HOME", *dataHome) : qunsetenv("XDG_DATA_HOME"); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    window.click();

    QCOMPARE(seam.shown().size(), 1);
    QVERIFY2(seam.shown()[0].text.startsWith(QStringLiteral("Your choice of template is not used")),
             qPrintable(seam.shown()[0].text));
    QCOMPARE(seam.shown()[0].icon, MessageIcon::Warning);
    QCOMPARE(window.automation.application()->presentations().size(), 1);
}

DECKWRIGHT_GUI_TEST_MAIN(TestGenerateCommand)
#include "test_generate_command.moc"
