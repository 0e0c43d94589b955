/*
 * Checks how the shell applies a skin to a window. Main::ApplySkin looks only for the file x/o.cjs
 * under the program folder, recolours a fixed set of control kinds to the desktop's button face,
 * and then drives a SkinEngine through a fixed sequence of calls. A RecordingSkinEngine captures
 * that sequence. The real StyleSheetSkinEngine is tested separately: which sheets it accepts, how
 * it dresses a window and the application, and how it follows edits to the skin file. Colour
 * checks compare snapshots taken by looks before and after, so any palette change on a control
 * shows up.
 */
#include "editor/ui/PictureBox.h"
#include "shell/ui/Skin.h"
#include "shell/ui/StyleSheetSkinEngine.h"
#include "support/Files.h"
#include "support/GuiTestMain.h"
#include "support/RecordingSkinEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace deckwright;
using deckwright::test::writeFile;

namespace {

// A small window built like the main window: white, with one control of every kind the skin
// recolours and a few it leaves alone, which inherit their colours from their parents.
struct SampleWindow
{
    QWidget window;
    QGroupBox* frame = new QGroupBox(QStringLiteral("Product Name"), &window);
    // The text box sits inside the group box, so the test can see that it keeps its colours even
    // though its parent is recoloured.
    QLineEdit* text = new QLineEdit(frame);
    QLabel* label = new QLabel(QStringLiteral("label"), &window);
    QCheckBox* check = new QCheckBox(&window);
    QRadioButton* option = new QRadioButton(&window);
    PictureBox* pictureBox = new PictureBox(&window);
    // Placed inside the picture box for the same reason: its parent is recoloured but it is not.
    QPlainTextEdit* statement = new QPlainTextEdit(pictureBox);
    QWidget* plainPanel = new QWidget(&window);
    QPushButton* button = new QPushButton(&window);

    SampleWindow()
    {
        // ApplySkin passes this object name to the engine, which records it as applyWindow(Form1)
        // in the expected call list.
        window.setObjectName(QStringLiteral("Form1"));
        QPalette palette = window.palette();
        // A white palette with auto-fill makes the window's colour differ from the button face, so
        // a recolour can be detected. It also gives the window, and only the window,
        // WA_SetPalette, which skinThatCannotLoadLeavesDesignedColours checks.
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }

    QList<QWidget*> recoloured() { return {&window, frame, label, check, option, pictureBox}; }
    // The viewport is listed separately because a QPlainTextEdit paints its text area through it.
    QList<QWidget*> kept() { return {text, statement, statement->viewport(), plainPanel, button}; }
    QList<QWidget*> all() { return recoloured() + kept(); }
};

// Every colour a control may show, by widget.
QList<QList<QColor>> looks(const QList<QWidget*>& widgets)
{
    QList<QList<QColor>> result;
    for (const QWidget* widget : widgets) {
        const QPalette& palette = widget->palette();
        // Four colours per widget: Window, Base and Button, plus whichever role the widget paints
        // its background with.
        result.append({palette.color(QPalette::Window), palette.color(QPalette::Base),
                       palette.color(QPalette::Button), palette.color(widget->backgroundRole())});
    }
    return result;
}

QColor background(const QWidget* widget)
{
    return widget->palette().color(widget->backgroundRole());
}

// One rule for the main window's object name and one for group boxes; used wherever a valid skin
// is needed.
const QByteArray kSheet = "QWidget#Form1 { background: #dfe6ee; }\nQGroupBox { color: #203040; }\n";

} // namespace

class TestSkin : public QObject
{
    Q_OBJECT

private slots:
    void withoutSkinFileNothingChanges_data();
    void withoutSkinFileNothingChanges();
    void skinRecoloursTheListedKindsThenDrivesTheEngineInOrder();
    void skinThatCannotLoadLeavesDesignedColours();
    void styleSheetChecks_data();
    void styleSheetChecks();
    void shippedSampleSkinIsAccepted();
    void styleSheetEngineDressesTheWindow();
    void styleSheetEngineFollowsEdits();
};

void TestSkin::withoutSkinFileNothingChanges_data()
{
    // Where the sheet is written, relative to the program folder; a null string writes nothing.
    // None of these leaves a file at x/o.cjs.
    QTest::addColumn<QString>("placed");
    QTest::newRow("no folder x") << QString();
    // Writing inner.cjs turns x/o.cjs into a folder, so the expected path exists but is not a
    // file.
    QTest::newRow("o.cjs is a folder") << QStringLiteral("/x/o.cjs/inner.cjs");
    QTest::newRow("skin beside the program, not in x") << QStringLiteral("/o.cjs");
    QTest::newRow("other name in x") << QStringLiteral("/x/o.css");
}

void TestSkin::withoutSkinFileNothingChanges()
{
    QFETCH(QString, placed);
    QTemporaryDir programFolder;
    if (!placed.isEmpty()) {
        QVERIFY(writeFile(programFolder.path() + placed, kSheet));
    }
    SampleWindow sample;
    const auto before = looks(sample.all());
    RecordingSkinEngine engine;
    Main::ApplySkin(sample.window, programFolder.path(), engine);

    QCOMPARE(looks(sample.all()), before);
    // Not even loadSkin is called when the file is absent.
    QVERIFY(engine.calls().isEmpty());
}

void TestSkin::skinRecoloursTheListedKindsThenDrivesTheEngineInOrder()
{
    QTemporaryDir programFolder;
    const QString skinFile = programFolder.path() + QStringLiteral("/x/o.cjs");
    QVERIFY(writeFile(skinFile, kSheet));
    SampleWindow sample;
    const auto keptBefore = looks(sample.kept());
    RecordingSkinEngine engine;
    // ApplySkin is expected to read these options and pass back 7, which is this 6 with the value
    // 1 added.
    engine.initialOptions = 6;
    Main::ApplySkin(sample.window, programFolder.path(), engine);

    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // The check below would prove nothing if the button face happened to be the white the window
    // started with.
    QVERIFY(buttonFace != QColor(Qt::white));
    for (QWidget* widget : sample.recoloured()) {
        QVERIFY2(background(widget) == buttonFace, widget->metaObject()->className());
        QVERIFY(widget->autoFillBackground());
    }
    // Neither the text boxes in the frame and the picture box nor the button take the colour
    // their parents now have.
    QCOMPARE(looks(sample.kept()), keptBefore);
    // The order matters: load first, then read the options, set them, set the two switches, and
    // only then apply to the window named Form1. The empty second loadSkin argument is part of the
    // recorded call.
    const QStringList expected{
        QStringLiteral("loadSkin(%1,)").arg(skinFile), QStringLiteral("applyOptions"),
        QStringLiteral("setApplyOptions(7)"),          QStringLiteral("setApplyToOtherWindows(true)"),
        QStringLiteral("setFollowFileChanges(true)"),  QStringLiteral("applyWindow(Form1)"),
    };
    QCOMPARE(engine.calls(), expected);
}

void TestSkin::skinThatCannotLoadLeavesDesignedColours()
{
    QTemporaryDir programFolder;
    // Six binary bytes, including NULs, which the sheet checks reject, so loading fails after
    // ApplySkin has found the file.
    QVERIFY(writeFile(programFolder.path() + QStringLiteral("/x/o.cjs"), QByteArray("\x7f"
                                                                                    "ELF\0\0",
                                                                                    6)));
    SampleWindow sample;
    // Turned on beforehand to prove that a failed load does not switch off auto-fill that it never
    // set.
    sample.plainPanel->setAutoFillBackground(true);
    const auto before = looks(sample.all());
    StyleSheetSkinEngine engine;
    Main::ApplySkin(sample.window, programFolder.path(), engine);

    QCOMPARE(looks(sample.all()), before);
    // Nothing keeps a colour of its own that it did not have: a later change of the desktop's
    // colours still reaches every control.
    for (QWidget* widget : sample.all()) {
        // Only the window set its own palette, in SampleWindow's constructor. Any other widget
        // with WA_SetPalette would stop following palette changes inherited from its parent.
        QCOMPARE(widget->testAttribute(Qt::WA_SetPalette), widget == &sample.window);
    }
    QVERIFY(!sample.label->autoFillBackground());
    QVERIFY(sample.plainPanel->autoFillBackground());
    QVERIFY(sample.window.styleSheet().isEmpty());
}

void TestSkin::styleSheetChecks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ordinary sheet") << kSheet << true;
    // Braces inside comments and quoted strings must not count toward nesting.
    QTest::newRow("braces inside comments and strings")
        << QByteArray("/* } { */ QLabel { qproperty-text: \"}{\"; }") << true;
    QTest::newRow("UTF-8 text") << QByteArray("QLabel { font-family: \"Gr\xc3\xbc\x6e\"; }") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("only blanks") << QByteArray(" \n\t ") << false;
    QTest::newRow("no rule at all") << QByteArray("background: red;") << false;
    QTest::newRow("unclosed rule") << QByteArray("QLabel { color: red;") << false;
    QTest::newRow("closing brace too many") << QByteArray("QLabel { color: red; } }") << false;
    QTest::newRow("unclosed comment") << QByteArray("QLabel { color: red; } /*") << false;
    QTest::newRow("unclosed string") << QByteArray("QLabel { font-family: \"Arial; }") << false;
    QTest::newRow("binary with NUL") << QByteArray("QLabel {\0}", 9) << false;
    QTest::newRow("not UTF-8") << QByteArray("QLabel { color: red; } \xff\xfe") << false;
    // kMaximumSkinBytes spaces plus the ten-byte rule make a sheet ten bytes over the limit, so
    // the size check rejects it, not the syntax.
    QByteArray huge(StyleSheetSkinEngine::kMaximumSkinBytes, ' ');
    huge.append("QLabel { }");
    QTest::newRow("larger than any hand-made skin") << huge << false;
}

void TestSkin::styleSheetChecks()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    // checkedStyleSheet signals rejection by returning an empty sheet.
    QCOMPARE(!StyleSheetSkinEngine::checkedStyleSheet(content).isEmpty(), accepted);

    QTemporaryDir folder;
    const QString skinFile = folder.path() + QStringLiteral("/o.cjs");
    QVERIFY(writeFile(skinFile, content));
    StyleSheetSkinEngine engine;
    // loadSkin must agree with the static check for the same bytes read from a file.
    QCOMPARE(engine.loadSkin(skinFile, QString()), accepted);
}

void TestSkin::shippedSampleSkinIsAccepted()
{
    StyleSheetSkinEngine engine;
    // The path comes from the environment, so this test needs DECKWRIGHT_SOURCE_DIR to point at
    // the source tree.
    QVERIFY(engine.loadSkin(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                                QStringLiteral("/resources/skins/harbour.cjs"),
                            QString()));
    QVERIFY(engine.styleSheet().contains(QStringLiteral("QWidget#Form1")));
}

void TestSkin::styleSheetEngineDressesTheWindow()
{
    QTemporaryDir programFolder;
    const QString skinFile = programFolder.path() + QStringLiteral("/x/o.cjs");
    QVERIFY(writeFile(skinFile, kSheet));
    StyleSheetSkinEngine engine;
    // A non-empty second argument is rejected, and so is a missing file.
    QVERIFY(!engine.loadSkin(skinFile, QStringLiteral("Blue")));
    QVERIFY(!engine.loadSkin(programFolder.path() + QStringLiteral("/x/missing.cjs"), QString()));
    QVERIFY(engine.loadSkin(skinFile, QString()));

    QWidget window;
    engine.applyWindow(window);
    QVERIFY2(window.styleSheet().isEmpty(), "dressed although the colour option is off");

    // Only once kApplyColours is set does applyWindow put the loaded sheet on the window.
    engine.setApplyOptions(SkinEngine::kApplyColours);
    engine.applyWindow(window);
    QCOMPARE(window.styleSheet(), QString::fromUtf8(kSheet));

    QWidget other;
    // With this switch on, applyWindow puts the sheet on the whole application.
    engine.setApplyToOtherWindows(true);
    engine.applyWindow(other);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheet));
    // Clears the application-wide sheet so it does not carry over into the tests that run after
    // this one.
    qApp->setStyleSheet(QString());
}

void TestSkin::styleSheetEngineFollowsEdits()
{
    QTemporaryDir programFolder;
    const QString skinFile = programFolder.path() + QStringLiteral("/x/o.cjs");
    QVERIFY(writeFile(skinFile, kSheet));
    StyleSheetSkinEngine engine;
    QVERIFY(engine.loadSkin(skinFile, QString()));
    engine.setApplyOptions(SkinEngine::kApplyColours);
    engine.setFollowFileChanges(true);
    QWidget window;
    engine.applyWindow(window);

    // A broken edit keeps the skin that shows; the next good one replaces it, also when the
    // editor saves by putting a new file in place of the old.
    QVERIFY(writeFile(skinFile, "QLabel { color: red;"));
    // Gives the file watcher time to see the broken edit before checking that it was ignored.
    QTest::qWait(200);
    QCOMPARE(window.styleSheet(), QString::fromUtf8(kSheet));
    const QByteArray edited = "QLabel { color: navy; }";
    // Writing a new file, removing the old one and renaming: a watcher tied only to the removed
    // path would miss the replacement.
    QVERIFY(writeFile(skinFile + QStringLiteral(".new"), edited));
    QVERIFY(QFile::remove(skinFile));
    QVERIFY(QFile::rename(skinFile + QStringLiteral(".new"), skinFile));
    // Keeps processing events and retrying until the sheet updates or the macro's timeout runs
    // out.
    QTRY_COMPARE(window.styleSheet(), QString::fromUtf8(edited));
}

DECKWRIGHT_GUI_TEST_MAIN(TestSkin)
#include "test_skin.moc"
