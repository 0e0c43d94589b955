/*
 * Exercises the office automation layer against a real office that the test starts: naming,
 * attaching and creating, telling whether this user's office runs, opening files, reaching slides
 * and shapes by index and name, selection, and failing calls once the office is gone. One
 * TestOffice started in initTestCase serves almost every test, and each test takes fresh
 * automation objects from it. cleanup closes every document after each test, so window counts and
 * selections start empty in the next one. Two helpers turn outcomes into values: errorText yields
 * an automation failure's message, someoneListensOn tells whether a pipe has an office on it.
 */
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "support/TestOffice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <com/sun/star/frame/Desktop.hpp>
#include <unistd.h>

using deckwright::LibreOfficeAutomation;
using deckwright::om::AutomationError;
using deckwright::test::TestOffice;

namespace {

// Runs the call and returns the message of the AutomationError it throws, decoded as UTF-8, or an
// empty string when the call returns normally; any other exception passes through, so a check for
// a non-empty result means the call failed with a message.
QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationError& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// Connects to the pipe directly, outside LibreOfficeAutomation, with the installation folder
// fixed; a successful connection means an office listens, and any UNO exception counts as nobody
// listening.
bool someoneListensOn(const QString& pipeName)
{
    try {
        deckwright::libreoffice::connectToOffice(pipeName, QStringLiteral("/usr/lib/libreoffice/program"));
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

} // namespace

class TestLibreOfficeAutomation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void namesItself();
    void attachFailsWhenNobodyListens();
    void isInstalledLooksAtTheProgramOnly();
    void runningForUserCountsThisUsersOfficeOnly_data();
    void runningForUserCountsThisUsersOfficeOnly();
    void createStartsAnOfficeWhenNobodyListens();
    void createWithoutAnOfficeProgramFails();
    void openingTwiceGivesTwoWindows();
    void openFailures();
    void slidesAndShapes();
    void selectShowsTheSlide();
    void unselectClearsTheWindowSelection();
    void unselectClearsThePresentationOpenedLast();
    void callsFailWhenTheOfficeGoesAway();

private:
    // Created in initTestCase and kept for the whole run; only callsFailWhenTheOfficeGoesAway
    // starts and stops an office of its own.
    std::unique_ptr<TestOffice> m_office;
    QTemporaryDir m_folder;
    // A three-slide presentation inside m_folder; tests that change or open a file more than once
    // work on copies of it.
    QString m_template;
};

void TestLibreOfficeAutomation::initTestCase()
{
    m_office = std::make_unique<TestOffice>();
    QVERIFY2(m_office->start(), qPrintable(m_office->error()));
    m_template = m_folder.filePath(QStringLiteral("template.pptx"));
    // Three slides, so slide 3 is the last one selectShowsTheSlide can show and slide 4 is the
    // first that slidesAndShapes expects to fail.
    m_office->createPresentation(m_template, 3);
}

void TestLibreOfficeAutomation::cleanup()
{
    // Without this, documents from one test would remain open and skew windowCount and
    // hasSelection in the next.
    m_office->closeAllDocuments();
}

void TestLibreOfficeAutomation::namesItself()
{
    const auto automation = m_office->automation();
    QCOMPARE(automation->displayName(), QStringLiteral("LibreOffice Impress"));
    QCOMPARE(automation->attach()->name(), QStringLiteral("LibreOffice"));
    QCOMPARE(automation->create()->name(), QStringLiteral("LibreOffice"));
    // The default pipe carries the real user id, so different users of one machine get different
    // pipes.
    QCOMPARE(LibreOfficeAutomation::defaultPipeName(), QStringLiteral("deckwright_%1").arg(getuid()));
}

void TestLibreOfficeAutomation::attachFailsWhenNobodyListens()
{
    LibreOfficeAutomation::Options options = m_office->automationOptions();
    // The suffix gives a pipe name on which no office has been started.
    options.pipeName = m_office->pipeName() + QStringLiteral("_nobody");
    LibreOfficeAutomation automation(options);
    // The office's own description of the failed connection comes through.
    QVERIFY(errorText([&] { automation.attach(); }).contains(options.pipeName));
    // attach never starts anything.
    QVERIFY(!someoneListensOn(options.pipeName));
}

void TestLibreOfficeAutomation::isInstalledLooksAtTheProgramOnly()
{
    // Default options must find the installed office.
    QVERIFY(LibreOfficeAutomation().isInstalled());

    LibreOfficeAutomation::Options missing;
    missing.officeProgram = m_folder.filePath(QStringLiteral("no-such-office"));
    QVERIFY(!LibreOfficeAutomation(missing).isInstalled());

    LibreOfficeAutomation::Options notExecutable;
    // The template exists but is not executable, so existence of the file alone is not enough for
    // isInstalled.
    notExecutable.officeProgram = m_template;
    QVERIFY(!LibreOfficeAutomation(notExecutable).isInstalled());
}

void TestLibreOfficeAutomation::runningForUserCountsThisUsersOfficeOnly_data()
{
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nothing of it runs") << "" << false;
    QTest::newRow("this user's office") << "this user" << true;
    QTest::newRow("another user's office") << "another user" << false;
    QTest::newRow("another installation's office") << "other installation" << false;
    QTest::newRow("replaced on disk while it runs") << "replaced" << true;
}

// A stand-in office: any long-running program copied to soffice.bin in an installation folder of
// the test's own, so that only what the test starts can match.
void TestLibreOfficeAutomation::runningForUserCountsThisUsersOfficeOnly()
{
    QFETCH(QString, started);
    QFETCH(bool, expected);
    // setpriv can only switch to another user when running as root.
    if (started == "another user" && ::geteuid() != 0) {
        QSKIP("starting a process as another user needs root");
    }
    QTemporaryDir installation;
    QTemporaryDir other;
    // Both folders hold a copy of sleep named soffice.bin; the automation is pointed at
    // installation, and a process started from other must not count.
    for (const QTemporaryDir* folder : {&installation, &other}) {
        // Open to others, so the other user can run the stand-in.
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), folder->filePath(QStringLiteral("soffice.bin"))));
    }
    LibreOfficeAutomation::Options options;
    // Only soffice.bin is ever created in the folder, so the expected results rest on a running
    // soffice.bin beside the configured program path.
    options.officeProgram = installation.filePath(QStringLiteral("soffice"));
    const LibreOfficeAutomation automation(options);
    const QString office = (started == "other installation" ? other : installation).filePath("soffice.bin");
    QProcess process;
    if (started == "another user") {
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), office, QStringLiteral("60")});
    } else if (!started.isEmpty()) {
        process.start(office, {QStringLiteral("60")});
    }
    if (!started.isEmpty()) {
        QVERIFY(process.waitForStarted());
        const QString exe = QStringLiteral("/proc/%1/exe").arg(process.processId());
        QTRY_VERIFY(QFile::symLinkTarget(exe).contains(QStringLiteral("soffice.bin")));
    }
    // Deleting and recopying the file while it runs leaves the process's executable link pointing
    // at a deleted file; the expected true means such a process still counts.
    if (started == "replaced") {
        QVERIFY(QFile::remove(office));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), office));
    }

    QCOMPARE(automation.isRunningForUser(), expected);

    // Killing a process that was never started does nothing, so this also holds for the row that
    // starts nothing.
    process.kill();
    process.waitForFinished();
}

void TestLibreOfficeAutomation::createStartsAnOfficeWhenNobodyListens()
{
    LibreOfficeAutomation::Options options = m_office->automationOptions();
    // A pipe and a profile of its own keep the created office apart from the shared test office.
    options.pipeName = m_office->pipeName() + QStringLiteral("_created");
    options.extraArguments = m_office->privateProfileArguments(QStringLiteral("created"));
    // Precondition: nobody is on this pipe yet, so create must start an office.
    QVERIFY(!someoneListensOn(options.pipeName));
    options.logFile = m_folder.filePath(QStringLiteral("window-office.log"));

    LibreOfficeAutomation automation(options);
    QCOMPARE(automation.create()->name(), QStringLiteral("LibreOffice"));
    QVERIFY(automation.startedByLastCreate());
    // Its messages go to a private log, not to our terminal.
    QCOMPARE(QFile::permissions(options.logFile) & 0x0077, QFileDevice::Permissions());
    // The office stays after the application object is gone; a second create() finds it.
    QVERIFY(someoneListensOn(options.pipeName));
    const auto again = automation.create();
    // The second create finds the office the first one started, so it reports that it started
    // nothing.
    QVERIFY(!automation.startedByLastCreate());

    // That office, holding no document, ends when told to quit. It was started detached, so its
    // end shows as its pipe closing.
    again->quit();
    // Polls every 100 ms for up to 30 s, then checks once more so a timeout fails the test.
    const QDeadlineTimer deadline(30000);
    while (someoneListensOn(options.pipeName) && !deadline.hasExpired()) {
        QThread::msleep(100);
    }
    QVERIFY(!someoneListensOn(options.pipeName));
}

void TestLibreOfficeAutomation::createWithoutAnOfficeProgramFails()
{
    LibreOfficeAutomation::Options options;
    options.pipeName = m_office->pipeName() + QStringLiteral("_none");
    options.officeProgram = m_folder.filePath(QStringLiteral("no-such-office"));
    LibreOfficeAutomation automation(options);
    QVERIFY(!automation.isInstalled());
    // The failure message names the program path that could not be run.
    QVERIFY(errorText([&] { automation.create(); }).contains(options.officeProgram));
}

void TestLibreOfficeAutomation::openingTwiceGivesTwoWindows()
{
    const QString copy = m_folder.filePath(QStringLiteral("twice.pptx"));
    // QFile::copy does not overwrite, so a copy left from an earlier run is removed first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_template, copy));
    const auto application = m_office->automation()->create();

    const auto first = application->open(copy);
    first->slide(1)
        ->shape(QStringLiteral("Rectangle 3"))
        ->textFrame()
        ->textRange()
        ->setText(QStringLiteral("changed"));
    // Opening the same file again gives a second window rather than returning the first.
    const auto second = application->open(copy);
    QCOMPARE(m_office->windowCount(copy), 2);

    // One window holds the change, the other shows the file as it is on disk.
    QStringList firstParagraphs;
    for (int window = 0; window < 2; ++window) {
        // value(0) gives an empty paragraph if a window has none; the list is sorted because which
        // window has which index is not fixed.
        firstParagraphs << m_office->paragraphs(copy, 1, QStringLiteral("Rectangle 3"), window).value(0).text;
    }
    firstParagraphs.sort();
    QCOMPARE(firstParagraphs,
             (QStringList{QStringLiteral("Template text of slide 1"), QStringLiteral("changed")}));
}

void TestLibreOfficeAutomation::openFailures()
{
    const auto application = m_office->automation()->create();
    const QString missing = m_folder.filePath(QStringLiteral("missing.pptx"));
    // Opening a file that does not exist fails with a message naming its path.
    QVERIFY(errorText([&] { application->open(missing); }).contains(missing));

    // A file the office cannot make a presentation of.
    const QString garbage = m_folder.filePath(QStringLiteral("garbage.pptx"));
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 0x01 are no presentation format; only some error message is required, not its
    // wording.
    file.write(QByteArray(4096, '\x01'));
    file.close();
    QVERIFY(!errorText([&] { application->open(garbage); }).isEmpty());
}

void TestLibreOfficeAutomation::slidesAndShapes()
{
    const auto presentation = m_office->automation()->create()->open(m_template);
    const auto slide = presentation->slide(2);
    QCOMPARE(slide->shape(QStringLiteral("Rectangle 3"))->name(), QStringLiteral("Rectangle 3"));
    // Shape indices start at 1, and the shape's parent compares equal to the slide it was reached
    // from.
    QCOMPARE(slide->shape(1)->name(), QStringLiteral("Rectangle 3"));
    QCOMPARE(slide->shape(1)->parent(), slide);
    QVERIFY(slide->shape(1)->textFrame()->textRange()->text().startsWith(
        QStringLiteral("Template text of slide 2")));

    // Slides are numbered 1 to 3 here; numbers outside that range fail with a message naming the
    // number.
    QVERIFY(errorText([&] { presentation->slide(0); }).contains(QStringLiteral("no slide 0")));
    QVERIFY(errorText([&] { presentation->slide(4); }).contains(QStringLiteral("no slide 4")));
    // Name lookup is case-sensitive: the lower-case name fails and the message repeats it.
    QVERIFY(errorText([&] {
                slide->shape(QStringLiteral("rectangle 3"));
            }).contains(QStringLiteral("rectangle 3")));
    // An index past the last shape fails too.
    QVERIFY(!errorText([&] { slide->shape(99); }).isEmpty());
}

void TestLibreOfficeAutomation::selectShowsTheSlide()
{
    const auto presentation = m_office->automation()->create()->open(m_template);
    // Selecting a slide brings it into view in both directions, later and earlier.
    presentation->slide(3)->select();
    QCOMPARE(m_office->currentSlide(m_template), 3);
    presentation->slide(1)->select();
    QCOMPARE(m_office->currentSlide(m_template), 1);
}

void TestLibreOfficeAutomation::unselectClearsTheWindowSelection()
{
    const auto application = m_office->automation()->create();
    application->setVisible(true);
    application->open(m_template);
    m_office->selectShape(m_template, 1, QStringLiteral("Rectangle 3"));
    QVERIFY(m_office->hasSelection(m_template));
    application->unselectActiveWindowSelection();
    QVERIFY(!m_office->hasSelection(m_template));
}

void TestLibreOfficeAutomation::unselectClearsThePresentationOpenedLast()
{
    // A run opens through the application it attached and clears through the one it created,
    // while the user's focus may be in another document of the office.
    const QString users = m_folder.filePath(QStringLiteral("users.pptx"));
    const QString generated = m_folder.filePath(QStringLiteral("generated.pptx"));
    for (const QString& copy : {users, generated}) {
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_template, copy));
    }
    const auto automation = m_office->automation();
    auto created = automation->create();
    created->setVisible(true);
    created->open(users);
    // generated is opened last, through a different application object than the one that clears
    // below, and users becomes the active window.
    automation->attach()->open(generated);
    m_office->selectShape(users, 1, QStringLiteral("Rectangle 3"));
    m_office->selectShape(generated, 2, QStringLiteral("Rectangle 3"));
    m_office->activateWindow(users);

    created->unselectActiveWindowSelection();
    QVERIFY(!m_office->hasSelection(generated));
    QVERIFY(m_office->hasSelection(users));

    // Nothing of a run outlives its objects: once they are gone, a later application object
    // knows no window of its own and clears the office's current one.
    created.reset();
    m_office->selectShape(generated, 2, QStringLiteral("Rectangle 3"));
    m_office->activateWindow(users);
    // A fresh application object has opened nothing, so it clears the office's current window,
    // which is users.
    created = automation->create();
    created->unselectActiveWindowSelection();
    QVERIFY(m_office->hasSelection(generated));
    QVERIFY(!m_office->hasSelection(users));

    // Once the presentation opened last is closed, the office's current window is meant.
    created->open(generated);
    // generated is now open in two windows, from the opens above; the window with index 1 is
    // closed before clearing.
    m_office->closeWindow(generated, 1);
    m_office->selectShape(users, 1, QStringLiteral("Rectangle 3"));
    m_office->activateWindow(users);
    created->unselectActiveWindowSelection();
    QVERIFY(!m_office->hasSelection(users));
}

void TestLibreOfficeAutomation::callsFailWhenTheOfficeGoesAway()
{
    TestOffice doomed;
    QVERIFY2(doomed.start(), qPrintable(doomed.error()));
    const QString file = m_folder.filePath(QStringLiteral("doomed.pptx"));
    doomed.createPresentation(file, 1);
    const auto application = doomed.automation()->create();
    // The text range is reached while the office runs and is held across its end.
    const auto range =
        application->open(file)->slide(1)->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange();
    doomed.stop();

    // Writing into the closed connection must fail the call, not end this program.
    QVERIFY(!errorText([&] { range->setText(QStringLiteral("too late")); }).isEmpty());
    // The application object fails as well, although name() on an application succeeds while the
    // office runs.
    QVERIFY(!errorText([&] { application->name(); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestLibreOfficeAutomation)
#include "test_libreoffice_automation.moc"
