/*
 * Drives the Form1 plan window end to end against a real SQLite settings file in a temporary
 * folder. init builds the folder, a SettingsStore on it, a StoreFileInspector holding a second
 * connection to the same file, a ScriptedMessageSeam whose shown() list the tests read, and the
 * form on that store; cleanup destroys them in reverse, so the form goes before its store. The
 * inspector's triggers log each insert and update in order and can make writes or reads fail
 * mid-test. Helpers read marks back from block layouts, grabbed pixels and application timer
 * events.
 */
#include "editor/ui/Form1.h"
#include "editor/ui/PictureBox.h"
#include "editor/ui/TabStrip.h"
#include "plan/Plan.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"
#include "support/Form1Controls.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedMessageSeam.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <sqlite3.h>

using namespace deckwright;
using namespace deckwright::test;

namespace {

using Entries = QList<std::pair<QString, QString>>;

// A second connection to the store's file: it logs every write the window makes, in order, and
// makes the store fail the way a full disk or a damaged file would.
class StoreFileInspector
{
public:
    // SQLite lets several connections share one file, and triggers live in the file, so the
    // store's own connection fires the ones created here.
    explicit StoreFileInspector(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        // An UPDATE trigger fires even when the new value equals the old, so writing back an
        // unchanged statement still shows up in writes().
        exec("CREATE TABLE write_log(id INTEGER PRIMARY KEY, key TEXT, value TEXT);"
             "CREATE TRIGGER log_insert AFTER INSERT ON settings BEGIN "
             "INSERT INTO write_log(key, value) VALUES (new.key, new.value); END;"
             "CREATE TRIGGER log_update AFTER UPDATE ON settings BEGIN "
             "INSERT INTO write_log(key, value) VALUES (new.key, new.value); END;");
    }
    ~StoreFileInspector() { sqlite3_close(m_db); }

    // A failing statement fails the running test through QCOMPARE, which returns from this helper
    // only.
    void exec(const char* sql) { QCOMPARE(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    // Ordered by key, so FirstStatementMkt_4 sorts before SecondStatementMkt_0.
    Entries entries() const { return rows("SELECT key, value FROM settings ORDER BY key"); }
    // Ordered by the log's row id, which is the order the writes happened in.
    Entries writes() const { return rows("SELECT key, value FROM write_log ORDER BY id"); }
    void clearWrites() { exec("DELETE FROM write_log"); }
    void breakWrites()
    {
        // BEFORE triggers with RAISE(ABORT) make the store's insert or update fail with the
        // message 'disk full' and undo that statement, leaving the file as it was.
        exec("CREATE TRIGGER fail_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); "
             "END;"
             "CREATE TRIGGER fail_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); "
             "END;");
    }
    // Dropping both triggers lets writes through again; it needs breakWrites to have run first, or
    // the exec check fails.
    void mendWrites() { exec("DROP TRIGGER fail_insert; DROP TRIGGER fail_update;"); }
    // With the table renamed, the store's queries on settings find no table and fail; mendReads
    // renames it back.
    void breakReads() { exec("ALTER TABLE settings RENAME TO settings_away"); }
    void mendReads() { exec("ALTER TABLE settings_away RENAME TO settings"); }

private:
    Entries rows(const char* sql) const
    {
        Entries result;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        // Values are read as UTF-16, and sqlite3_column_bytes16 counts bytes, so halving it gives
        // code units: "abc" is 6 bytes, 3 units.
        const auto text = [statement](int column) {
            return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(statement, column)),
                                      sqlite3_column_bytes16(statement, column) / 2);
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            result.append({text(0), text(1)});
        }
        sqlite3_finalize(statement);
        return result;
    }
    sqlite3* m_db = nullptr;
};

QString guidance(PlanStrip strip, int index)
{
    return PlanSections::guidanceText(strip, index);
}

QString onScreen(const QString& stored)
{
    // The stored form uses CR LF, while a plain text box shows one LF per break, so guidance texts
    // are compared in this form.
    return QString(stored).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void clickTab(TabStrip* strip, int index)
{
    // Clicks the centre of the tab's current rectangle, which moves when rows swap, then checks
    // that tab became current.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(index).center());
    QCOMPARE(strip->currentIndex(), index);
}

// The words of a box drawn with a wavy underline.
QStringList underlined(const QPlainTextEdit* box)
{
    QStringList words;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        // Reads the formats set on each block's layout, which mark text without changing it; start
        // and length are positions within that block.
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
                words.append(block.text().mid(range.start, range.length));
            }
        }
    }
    return words;
}

// The pixels of a one-line box (without the focus frame) drawn reddish, as the underline is,
// smoothed on a white ground: a one-line box keeps its formats to itself.
int redPixels(QWidget* box)
{
    const QImage image = box->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Counts pixels whose red exceeds both green and blue by more than 60: (200, 100, 100)
            // counts, (200, 150, 150) does not.
            red += colour.red() > colour.green() + 60 && colour.red() > colour.blue() + 60;
        }
    }
    return red;
}

// Counts the timer events the application delivers while it lives.
class TimerEvents : public QObject
{
public:
    // Installed for this object's lifetime, so the count covers only the span between construction
    // and the check.
    TimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A filter on the application sees events for every object; returning false lets each
        // timer event through.
        count += event->type() == QEvent::Timer ? 1 : 0;
        return false;
    }
};

// The numbers of the lines drawn in a fixed-width font from start to end.
QList<int> fixedWidthLines(const QPlainTextEdit* box)
{
    QList<int> lines;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            // Only a fixed-pitch range covering the whole block counts, and break keeps a block
            // with several such ranges from being listed twice.
            if (range.format.fontFixedPitch() && range.start == 0 && range.length == block.text().size()) {
                lines.append(block.blockNumber());
                break;
            }
        }
    }
    return lines;
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstRunStoresTwoGuidanceTexts();
    void storedStatementIsShownAndWrittenBackExactly_data();
    void storedStatementIsShownAndWrittenBackExactly();
    void typingWritesEveryChange();
    void lineBreaksAreStoredAsCrLf();
    void emptiedSectionGetsGuidanceAgainAfterTabSwitch();
    void stripsKeepToTheirOwnKeys();
    void keyboardTabOrder();
    void smallWindowScrollsToEveryControl();
    void keysSwitchSectionsFromAStatementBox_data();
    void keysSwitchSectionsFromAStatementBox();
    void screenReaderNames_data();
    void placeInASectionComesBack_data();
    void placeInASectionComesBack();
    void screenReaderNames();
    void failedWritesKeepTextAndAreToldOncePerRun();
    void failedReadsOverwriteNothing();
    void pointerFollowsButtonHover();
    void spelling_data();
    void spelling();
    void tableLinesAndInsertTable();
    void notesBoxStoresEveryKeystroke();

private:
    QString get(const QString& key) { return m_store->GetSetting(kApplicationName, kProductTitle, key); }
    void put(const QString& key, const QString& value)
    {
        m_store->SaveSetting(kApplicationName, kProductTitle, key, value);
    }
    void loadAndShow();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<StoreFileInspector> m_file;
    std::unique_ptr<ScriptedMessageSeam> m_messages;
    std::unique_ptr<Form1> m_form;
};

void TestForm1::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    const QString path = m_folder->filePath(QStringLiteral("settings.sqlite"));
    m_store = std::make_unique<SettingsStore>(path);
    get(QStringLiteral("ShowAgain"));
    m_file = std::make_unique<StoreFileInspector>(path);
    m_messages = std::make_unique<ScriptedMessageSeam>();
    // The form is built here but loaded and shown by each test, so a test can seed the store with
    // put first.
    m_form = std::make_unique<Form1>(*m_store);
}

void TestForm1::cleanup()
{
    // The form goes first, as it was built on the store; the inspector's connection closes before
    // the folder holding the file is removed.
    m_form.reset();
    m_messages.reset();
    m_file.reset();
    m_store.reset();
    m_folder.reset();
}

void TestForm1::loadAndShow()
{
    m_form->LoadMarketPlan();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Without a window manager nobody activates a new window; ask for it as a user's click would.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestForm1::firstRunStoresTwoGuidanceTexts()
{
    loadAndShow();
    const Entries expected = {{QStringLiteral("FirstStatementMkt_4"), guidance(PlanStrip::First, 4)},
                              {QStringLiteral("SecondStatementMkt_0"), guidance(PlanStrip::Second, 0)}};
    // entries() is sorted by key and writes() by time, and both equal the same two pairs: a first
    // run stores exactly the guidance of the two current sections, First 4 and Second 0.
    QCOMPARE(m_file->entries(), expected);
    QCOMPARE(m_file->writes(), expected);
    QCOMPARE(txtFirstStatement(*m_form)->toPlainText(), onScreen(guidance(PlanStrip::First, 4)));
    QCOMPARE(txtSecondStatement(*m_form)->toPlainText(), onScreen(guidance(PlanStrip::Second, 0)));
    // Focus starts in the product name box.
    QCOMPARE(QApplication::focusWidget(), txtProductName(*m_form));
    QVERIFY(m_messages->shown().isEmpty());
}

void TestForm1::storedStatementIsShownAndWrittenBackExactly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("editorText");
    QTest::newRow("CR LF lines") << QStringLiteral("One\r\n- two\r\n\tthree")
                                 << QStringLiteral("One\n- two\n\tthree");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("   ");
    QTest::newRow("longer than a line box's usual limit") << QString(40000, u'x') << QString(40000, u'x');
    QTest::newRow("empty lines, final break")
        << QStringLiteral("a\r\n\r\nb\r\n") << QStringLiteral("a\n\nb\n");
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("LF CR, CR CR LF") << QStringLiteral("a\n\rb\r\r\nc") << QStringLiteral("a\n\nb\n\nc");
    QTest::newRow("separators") << QStringLiteral("a\u2029b\u2028c") << QStringLiteral("a\nb\u2028c");
    QTest::newRow("no-break space, emoji")
        << QStringLiteral("a\u00a0b \U0001F600") << QStringLiteral("a\u00a0b \U0001F600");
}

void TestForm1::storedStatementIsShownAndWrittenBackExactly()
{
    QFETCH(QString, stored);
    QFETCH(QString, editorText);
    put(QStringLiteral("FirstStatementMkt_4"), stored);
    // The same value goes to the Company Name key, shown in a one-line box; QLineEdit's default
    // maxLength is 32767, below the 40000-character row, and the value read back below must still
    // be unchanged.
    put(QStringLiteral("Company Name"), stored);
    m_file->clearWrites();
    m_form->LoadMarketPlan();
    // toRawText keeps the U+2029 between blocks, so the expected text has its LF turned into that;
    // a stored U+2028 stays inside its block, as the separators row shows.
    QCOMPARE(txtFirstStatement(*m_form)->document()->toRawText(),
             editorText.replace(u'\n', QChar::ParagraphSeparator));
    // Showing a statement writes it back, and what is written is the stored text itself.
    QVERIFY(m_file->writes().contains({QStringLiteral("FirstStatementMkt_4"), stored}));
    QCOMPARE(get(QStringLiteral("FirstStatementMkt_4")), stored);
    QCOMPARE(get(QStringLiteral("Company Name")), stored);
}

void TestForm1::typingWritesEveryChange()
{
    put(QStringLiteral("Marketing Plan"), QStringLiteral("Spring launch"));
    put(QStringLiteral("Company Name"), QStringLiteral("Acme Marketing Plan"));
    loadAndShow();
    // The product name has the focus when the window first shows, all of it selected.
    QCOMPARE(txtProductName(*m_form)->selectedText(), QStringLiteral("Acme Marketing Plan"));
    m_file->clearWrites();
    // A click would place the caret; the whole line is selected all the same, so typing replaces it.
    QLineEdit* title = txtMktPlan(*m_form);
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(20, title->height() / 2));
    QCOMPARE(title->selectedText(), QStringLiteral("Spring launch"));
    QTest::keyClicks(title, QStringLiteral("ab"));
    QTest::keyClick(title, Qt::Key_Backspace);
    const QString key = QStringLiteral("Marketing Plan");
    // Three keystrokes, three writes of the whole line: "a" replaces the selection, then "ab",
    // then "a" after Backspace.
    QCOMPARE(m_file->writes(),
             (Entries{{key, QStringLiteral("a")}, {key, QStringLiteral("ab")}, {key, QStringLiteral("a")}}));
}

void TestForm1::lineBreaksAreStoredAsCrLf()
{
    loadAndShow();
    QPlainTextEdit* box = txtSecondStatement(*m_form);
    box->setFocus();
    // Ctrl+A selects the guidance so that "x" replaces all of it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("y"));
    // In a QPlainTextEdit, Shift+Return inserts a line separator within the block instead of a new
    // block; it is stored as CR LF just like Return.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, QStringLiteral("z"));
    QCOMPARE(get(QStringLiteral("SecondStatementMkt_0")), QStringLiteral("x\r\ny\r\nz"));
}

void TestForm1::emptiedSectionGetsGuidanceAgainAfterTabSwitch()
{
    loadAndShow();
    QPlainTextEdit* box = txtFirstStatement(*m_form);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // entries() is sorted by key, so its first pair is FirstStatementMkt_4, now stored empty.
    QCOMPARE(m_file->entries().first(), std::pair(QStringLiteral("FirstStatementMkt_4"), QString()));

    clickTab(SSTab1(*m_form), 5);
    QCOMPARE(box->toPlainText(), onScreen(guidance(PlanStrip::First, 5)));
    QCOMPARE(get(QStringLiteral("FirstStatementMkt_5")), guidance(PlanStrip::First, 5));
    // Switching away and back shows the section anew; being empty, it gets its guidance again and
    // that guidance is stored.
    clickTab(SSTab1(*m_form), 4);
    QCOMPARE(box->toPlainText(), onScreen(guidance(PlanStrip::First, 4)));
    QCOMPARE(get(QStringLiteral("FirstStatementMkt_4")), guidance(PlanStrip::First, 4));
    // The caret follows the tab switch into the box, which selects nothing on focus.
    QCOMPARE(QApplication::focusWidget(), box);
    QVERIFY(!box->textCursor().hasSelection());
}

void TestForm1::stripsKeepToTheirOwnKeys()
{
    loadAndShow();
    m_file->clearWrites();
    clickTab(SSTab3(*m_form), 7);
    QTest::keyClicks(txtSecondStatement(*m_form), QStringLiteral("q"));
    clickTab(SSTab3(*m_form), 2);
    // Three writes: showing section 7 stores it, "q" writes once, and showing section 2 stores it;
    // none touches a first-strip key.
    QCOMPARE(m_file->writes().size(), 3);
    for (const auto& [key, value] : m_file->writes()) {
        QVERIFY2(key == QLatin1String("SecondStatementMkt_7") || key == QLatin1String("SecondStatementMkt_2"),
                 qPrintable(key));
    }
    // The first strip's box still shows section 4's guidance.
    QCOMPARE(txtFirstStatement(*m_form)->toPlainText(), onScreen(guidance(PlanStrip::First, 4)));
}

void TestForm1::keyboardTabOrder()
{
    loadAndShow();
    // Starting from the product name, which has focus after loadAndShow, ten Tabs visit these in
    // turn and wrap round to the product name.
    const QList<QWidget*> order = {txtMktPlan(*m_form),
                                   txtFirstStatement(*m_form),
                                   txtSecondStatement(*m_form),
                                   SSTab1(*m_form),
                                   SSTab3(*m_form),
                                   Picture1(*m_form),
                                   Picture2(*m_form),
                                   PushButton1(*m_form),
                                   m_form->findChild<QWidget*>(QStringLiteral("cmdNotes")),
                                   txtProductName(*m_form)};
    for (QWidget* next : order) {
        // Each Tab goes to whichever widget holds focus, as a user's would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestForm1::smallWindowScrollsToEveryControl()
{
    // Less than what a 1366x768 screen at scale 1.5 leaves of the window.
    m_form->setFixedSize(863, 400);
    loadAndShow();
    const QRect window = m_form->rect();
    // Ten Tabs go round the whole order once.
    for (int step = 0; step < 10; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        const QRect shown(focused->mapTo(m_form.get(), QPoint(0, 0)), focused->size());
        // The caret of a text box, else the control's top, is scrolled into view.
        QVERIFY2(window.contains(shown.topLeft() + QPoint(2, 2)), qPrintable(focused->objectName()));
    }
    // The last box can be typed into and keeps every keystroke.
    QPlainTextEdit* last = txtSecondStatement(*m_form);
    // Three more Tabs pass the plan title and the first statement to reach the second statement.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), last);
    // Ctrl+Home puts the caret at the start, so the stored text becomes "x" followed by the
    // guidance.
    QTest::keyClick(last, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(last, QStringLiteral("x"));
    QCOMPARE(get(QStringLiteral("SecondStatementMkt_0")),
             QStringLiteral("x") + guidance(PlanStrip::Second, 0));
}

void TestForm1::keysSwitchSectionsFromAStatementBox_data()
{
    QTest::addColumn<bool>("secondStrip");
    // Each key with Ctrl held: "tab", "backtab" (Shift too), "pgdown", "pgup".
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("expected");
    // The first strip starts on section 4: Ctrl+Tab goes to 5, while Ctrl+Shift+Tab and Ctrl+Page
    // Up go to 3.
    QTest::newRow("ctrl+tab") << false << QStringList{"tab"} << 5;
    QTest::newRow("ctrl+shift+tab") << false << QStringList{"backtab"} << 3;
    QTest::newRow("ctrl+page up") << false << QStringList{"pgup"} << 3;
    // Four Ctrl+Page Down from 4 run 5, 6, 7, then round to 0.
    QTest::newRow("ctrl+page down past the last wraps") << false << QStringList(4, "pgdown") << 0;
    // The second strip starts on 0, so going back wraps to 7; tab, tab, page up runs 1, 2, 1.
    QTest::newRow("second strip, back from the first wraps") << true << QStringList{"backtab"} << 7;
    QTest::newRow("second strip, there and back") << true << QStringList{"tab", "tab", "pgup"} << 1;
}

void TestForm1::keysSwitchSectionsFromAStatementBox()
{
    QFETCH(bool, secondStrip);
    QFETCH(QStringList, keys);
    QFETCH(int, expected);
    loadAndShow();
    const PlanStrip strip = secondStrip ? PlanStrip::Second : PlanStrip::First;
    TabStrip* tabs = secondStrip ? SSTab3(*m_form) : SSTab1(*m_form);
    TabStrip* otherTabs = secondStrip ? SSTab1(*m_form) : SSTab3(*m_form);
    QPlainTextEdit* box = secondStrip ? txtSecondStatement(*m_form) : txtFirstStatement(*m_form);
    const int otherStart = otherTabs->currentIndex();
    box->setFocus();
    QSignalSpy clicked(tabs, &TabStrip::tabClicked);
    const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keyOf = {
        {"tab", {Qt::Key_Tab, Qt::ControlModifier}},
        {"backtab", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}},
        {"pgdown", {Qt::Key_PageDown, Qt::ControlModifier}},
        {"pgup", {Qt::Key_PageUp, Qt::ControlModifier}}};
    for (const QString& key : keys) {
        QTest::keyClick(box, keyOf.value(key).first, keyOf.value(key).second);
        // Every step goes the way of a click and leaves the caret in the box.
        QCOMPARE(QApplication::focusWidget(), box);
    }
    QCOMPARE(tabs->currentIndex(), expected);
    // One tabClicked per key: each key is one section change.
    QCOMPARE(clicked.size(), keys.size());
    // The other strip's current tab is left where it was.
    QCOMPARE(otherTabs->currentIndex(), otherStart);
    QCOMPARE(box->toPlainText(), onScreen(guidance(strip, expected)));
    // A section shown for the first time stores its guidance under its own key.
    QCOMPARE(get(PlanSections::key(strip, expected)), guidance(strip, expected));
    // The box never received the keys as text.
    QVERIFY(!box->toPlainText().contains(QLatin1Char('\t')));
    const QString name = QStringLiteral("Statement: ") + PlanSections::captions(strip).at(expected);
    // The box's accessible name is rebuilt from the caption of the section now current.
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), name);
}

void TestForm1::screenReaderNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("button") << "PushButton1"
                            << "Start Creating Template";
    QTest::newRow("product name") << "txtProductName"
                                  << "Product Name";
    QTest::newRow("plan title") << "txtMktPlan"
                                << "Marketing Plan";
    QTest::newRow("upper strip") << "SSTab1"
                                 << "Plan sections 1 to 8";
    QTest::newRow("lower strip") << "SSTab3"
                                 << "Plan sections 9 to 16";
    QTest::newRow("upper panel") << "Picture1"
                                 << "Statement panel of plan sections 1 to 8";
    QTest::newRow("lower panel") << "Picture2"
                                 << "Statement panel of plan sections 9 to 16";
    QTest::newRow("upper statement") << "txtFirstStatement"
                                     << "Statement: Communication Strategies";
    QTest::newRow("lower statement") << "txtSecondStatement"
                                     << "Statement: Advertising";
    QTest::newRow("notes button") << "cmdNotes"
                                  << "Speaker notes";
    // Found by name even while hidden, and its name already carries the current section's caption.
    QTest::newRow("upper notes, hidden") << "txtFirstNotes"
                                         << "Speaker notes: Communication Strategies";
}

void TestForm1::screenReaderNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    loadAndShow();
    // Looked up by object name, so a control under another name fails the QVERIFY below.
    auto* widget = m_form->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestForm1::placeInASectionComesBack_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("caret and scroll") << false << false << false;
    QTest::newRow("a selection") << true << false << false;
    QTest::newRow("away and back by keys") << false << false << true;
    QTest::newRow("emptied section starts at the top") << false << true << false;
}

void TestForm1::placeInASectionComesBack()
{
    QFETCH(bool, select);
    QFETCH(bool, empty);
    QFETCH(bool, byKeys);
    QStringList lines;
    // Three hundred lines make the statement far taller than the box, so a caret near 5000 leaves
    // it scrolled.
    for (int i = 0; i < 300; ++i) {
        lines << QStringLiteral("Line %1 of a long statement").arg(i);
    }
    put(QStringLiteral("FirstStatementMkt_4"), lines.join(QStringLiteral("\r\n")));
    loadAndShow();
    QPlainTextEdit* box = txtFirstStatement(*m_form);
    if (empty) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
    }
    QTextCursor cursor = box->textCursor();
    // characterCount includes the final block separator, so one less is the last valid caret
    // position; an emptied box has count 1, and the caret goes to 0.
    cursor.setPosition(std::min<int>(box->document()->characterCount() - 1, 5000));
    if (select) {
        // A selection runs three lines down from there, anchored where the caret was.
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
    }
    box->setTextCursor(cursor);
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    const int scroll = box->verticalScrollBar()->value();
    QVERIFY(empty || scroll > 0);
    // The other strip's switching leaves this strip's place alone.
    clickTab(SSTab3(*m_form), 3);
    if (byKeys) {
        // Ctrl+Page Down then Ctrl+Page Up leaves for section 5 and returns to 4.
        QTest::keyClick(box, Qt::Key_PageDown, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_PageUp, Qt::ControlModifier);
    } else {
        clickTab(SSTab1(*m_form), 6);
        // Section 6 is shown for the first time, so its caret and scroll start at the top.
        QVERIFY(box->textCursor().position() == 0 && box->verticalScrollBar()->value() == 0);
        clickTab(SSTab1(*m_form), 4);
    }
    QCOMPARE(SSTab1(*m_form)->currentIndex(), 4);
    // An emptied section gets its guidance back, and the caret and scroll return to the top
    // instead of to the saved place.
    if (empty) {
        QCOMPARE(box->toPlainText(), onScreen(guidance(PlanStrip::First, 4)));
        QCOMPARE(box->textCursor().position(), 0);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        return;
    }
    QCOMPARE(box->textCursor().anchor(), anchor);
    QCOMPARE(box->textCursor().position(), position);
    QCOMPARE(box->verticalScrollBar()->value(), scroll);
    // Coming back changed nothing stored.
    QCOMPARE(get(QStringLiteral("FirstStatementMkt_4")), lines.join(QStringLiteral("\r\n")));
}

void TestForm1::failedWritesKeepTextAndAreToldOncePerRun()
{
    loadAndShow();
    QLineEdit* title = txtMktPlan(*m_form);
    // From here each insert or update of the settings table aborts with 'disk full'.
    m_file->breakWrites();
    QTest::keyClicks(title, QStringLiteral("abc"));
    // Three failed keystrokes, yet the box keeps "abc", and just one message is shown.
    QCOMPARE(title->text(), QStringLiteral("abc"));
    QCOMPARE(m_messages->shown().size(), 1);
    const Message told = m_messages->shown().first();
    QCOMPARE(told.title, QStringLiteral("Deckwright"));
    QCOMPARE(told.icon, MessageIcon::Warning);
    // The message names both the settings file and SQLite's error text.
    QVERIFY(told.text.contains(m_store->filePath()) && told.text.contains(QLatin1String("disk full")));

    m_file->mendWrites();
    QTest::keyClicks(title, QStringLiteral("d"));
    // The first write that works stores the whole line, "abcd", not only the last keystroke.
    QCOMPARE(get(QStringLiteral("Marketing Plan")), QStringLiteral("abcd"));
    // A write that worked ends the run: the next failure is told again.
    m_file->breakWrites();
    QTest::keyClicks(txtFirstStatement(*m_form), QStringLiteral("e"));
    // A keystroke in another box fails again and is told, bringing the count to 2.
    QCOMPARE(m_messages->shown().size(), 2);
}

void TestForm1::failedReadsOverwriteNothing()
{
    put(QStringLiteral("Company Name"), QStringLiteral("Acme"));
    put(QStringLiteral("FirstStatementMkt_4"), QStringLiteral("Mine"));
    put(QStringLiteral("FirstStatementMkt_6"), QStringLiteral("Also mine"));
    const Entries before = m_file->entries();
    // Renaming the table makes every read fail, and the form loads in that state.
    m_file->breakReads();
    loadAndShow();
    QCOMPARE(m_messages->shown().size(), 1);
    // A box whose text could not be read is left empty and read-only, so it cannot write over the
    // stored statement.
    QVERIFY(txtFirstStatement(*m_form)->isReadOnly() && txtFirstStatement(*m_form)->toPlainText().isEmpty());
    // Typing, a tab switch and typing in the product name all happen while reads fail; entries()
    // after mending shows none of it reached the file.
    QTest::keyClicks(txtFirstStatement(*m_form), QStringLiteral("x"));
    clickTab(SSTab1(*m_form), 6);
    QTest::keyClicks(txtProductName(*m_form), QStringLiteral("y"));
    // Focus sits in the statement box before the store is mended, so the click below lands on the
    // box that already has the caret.
    txtFirstStatement(*m_form)->setFocus();
    m_file->mendReads();
    QCOMPARE(m_file->entries(), before);

    // Once the store answers again, going into a box, or clicking the one with the caret, reads afresh.
    QTest::mouseClick(txtFirstStatement(*m_form)->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    // Section 6 is current after the tab switch, so its stored text shows and the box is editable
    // again.
    QCOMPARE(txtFirstStatement(*m_form)->toPlainText(), QStringLiteral("Also mine"));
    QVERIFY(!txtFirstStatement(*m_form)->isReadOnly());
    txtProductName(*m_form)->setFocus();
    QCOMPARE(txtProductName(*m_form)->text(), QStringLiteral("Acme"));
    QCOMPARE(m_file->entries(), before);
    // The failures after the first were not told again.
    QCOMPARE(m_messages->shown().size(), 1);
}

void TestForm1::pointerFollowsButtonHover()
{
    loadAndShow();
    const auto moveTo = [this](QWidget* widget, QPoint position) {
        // Through the window, so that the move reaches whichever control lies under the point.
        QTest::mouseMove(m_form->windowHandle(), widget->mapTo(m_form.get(), position));
        return m_form->mousePointer();
    };
    // The setting starts at the default.
    QCOMPARE(m_form->mousePointer(), Form1::kDefaultPointer);
    QCOMPARE(moveTo(PushButton1(*m_form), QPoint(40, 10)), Form1::kCustomPointer);
    // No custom image yet: the custom setting still looks like the arrow.
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    // Once a custom image is set, the window's cursor shows it.
    m_form->setCustomPointer(QCursor(Qt::PointingHandCursor));
    QCOMPARE(m_form->cursor().shape(), Qt::PointingHandCursor);
    // Strips, panels and text boxes leave the setting alone.
    QCOMPARE(moveTo(SSTab1(*m_form), SSTab1(*m_form)->tabRect(1).center()), Form1::kCustomPointer);
    QCOMPARE(moveTo(txtMktPlan(*m_form), QPoint(30, 5)), Form1::kCustomPointer);
    QCOMPARE(moveTo(Picture2(*m_form), QPoint(2, 2)), Form1::kCustomPointer);
    // Inside a frame's corner the setting returns to default and the cursor to the arrow.
    QCOMPARE(moveTo(Frame1(*m_form), QPoint(Frame1(*m_form)->width() - 4, Frame1(*m_form)->height() - 4)),
             Form1::kDefaultPointer);
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(moveTo(PushButton1(*m_form), QPoint(300, 12)), Form1::kCustomPointer);
    // The window's own bottom-left edge resets it too.
    QCOMPARE(moveTo(m_form.get(), QPoint(2, m_form->height() - 3)), Form1::kDefaultPointer);
    QCOMPARE(moveTo(PushButton1(*m_form), QPoint(200, 12)), Form1::kCustomPointer);
    QCOMPARE(moveTo(Frame2(*m_form), QPoint(Frame2(*m_form)->width() - 4, 4)), Form1::kDefaultPointer);
}

void TestForm1::spelling_data()
{
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("markedNextRun");
    const QString text =
        QStringLiteral("Our mesage: the Orbit Kettle’s X200 for NASA, see www.exampel.com, don’t wait");
    const QStringList mesage{QStringLiteral("mesage")};
    // Only "mesage" is marked: the product's words, the typographic possessive and contraction,
    // the code with digits, the all-capitals word and the web address are all passed over.
    QTest::newRow("marked and unmarked words") << true << text << mesage << "" << text << mesage;
    // Choosing a suggestion rewrites the word in the stored text too, so nothing is marked on the
    // next run.
    QTest::newRow("a suggestion chosen is stored as typed")
        << true << text << mesage << "message" << QString(text).replace("mesage", "message") << QStringList{};
    QTest::newRow("Add to Dictionary is kept across a restart")
        << true << text << mesage << "Add to Dictionary" << text << QStringList{};
    QTest::newRow("Ignore lasts for this run") << true << text << mesage << "Ignore" << text << mesage;
    // A thousand clean lines put "teh" far from the start; it is still marked, so the slices reach
    // the end.
    const QString longText = text + QString("\nAll good here").repeated(1000) + "\nteh end";
    const QStringList both{QStringLiteral("mesage"), QStringLiteral("teh")};
    QTest::newRow("a long statement is checked in slices")
        << true << longText << both << "" << longText << both;
    // The table's lines hold no misspelt word, so the marks stay just "mesage".
    const QString withTable = text + QStringLiteral("\n| Plan | Price |\n|:---|---:|\n| Basic | 9 |");
    QTest::newRow("a table's lines are checked, its delimiter row once")
        << true << withTable << mesage << "" << withTable << mesage;
    // Without a dictionary spellingReady reports false and nothing is marked.
    QTest::newRow("no dictionary, no underline")
        << false << text << QStringList{} << "" << text << QStringList{};
}

void TestForm1::spelling()
{
    QFETCH(bool, dictionary);
    QFETCH(QString, statement);
    QFETCH(QStringList, marked);
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    QFETCH(QStringList, markedNextRun);
    put(kProductNameKey, QStringLiteral("Orbit Kettle"));
    // The plan title carries "Lanch", so a working dictionary draws red in that one-line box.
    put(kPlanTitleKey, QStringLiteral("Lanch of the Orbit Kettle"));
    put(PlanSections::key(PlanStrip::First, 4), statement);
    // The language is the test's, not the machine's; no dictionary is an empty dictionary folder.
    SpellingSetup setup = SpellingSetup::forUser(m_store->filePath(), {});
    setup.language = QStringLiteral("en_US.UTF-8");
    if (!dictionary) {
        // The temporary folder holds only the settings file, so it is a dictionary folder with no
        // dictionary.
        setup.dictionaryFolders = {m_folder->path()};
    }
    // Loads and shows, forgets the writes made by loading, then waits for spellingReady, whose
    // argument tells whether a dictionary was found.
    const auto start = [&] {
        loadAndShow();
        m_file->clearWrites();
        QSignalSpy ready(m_form.get(), &Form1::spellingReady);
        m_form->startSpelling(setup);
        QVERIFY(ready.wait());
        QCOMPARE(ready.first().first().toBool(), dictionary);
    };
    start();
    QPlainTextEdit* box = txtFirstStatement(*m_form);
    // QTRY_COMPARE polls, since marks arrive only once checking has run.
    QTRY_COMPARE(underlined(box), marked);
    // The title is checked as the statements are, its product words known.
    QTRY_COMPARE(redPixels(txtMktPlan(*m_form)) > 0, dictionary);
    // Checking comes to an end: a pass that never ends fires its timer hundreds of times while
    // an idle window waits; the caret's blinking fires a few.
    TimerEvents timers;
    QTest::qWait(300);
    QVERIFY2(timers.count < 20, qPrintable(QString::number(timers.count)));
    // Checking neither writes to the store nor touches the text.
    QCOMPARE(m_file->writes(), Entries{});
    QCOMPARE(box->toPlainText(), statement);
    // A keystroke is stored once, spelling or not.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, 'x');
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(m_file->writes().size(), 2);

    if (!choice.isEmpty()) {
        QTextCursor cursor(box->document());
        // Two characters into the marked word, so the menu is asked for on that word.
        cursor.setPosition(int(statement.indexOf(marked.first())) + 2);
        const QPoint at = box->cursorRect(cursor).center();
        // A mouse context-menu event at the word's caret rectangle, sent to the viewport, where
        // the box receives mouse events.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &click);
        auto* menu = box->findChild<QMenu*>();
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.size() > 5 && !actions.last()->text().isEmpty()); // the usual menu stays below
        const auto chosen = std::find_if(actions.begin(), actions.end(),
                                         [&](QAction* action) { return action->text() == choice; });
        QVERIFY(chosen != actions.end());
        (*chosen)->trigger();
        menu->close();
    }
    // Whichever entry was chosen, the mark is gone in this run.
    QTRY_COMPARE(underlined(box), choice.isEmpty() ? marked : QStringList{});
    QCOMPARE(get(PlanSections::key(PlanStrip::First, 4)), stored);

    // A fresh Form1 on the same store and setup stands for a restart; the assignment destroys the
    // old form once the new one exists.
    m_form = std::make_unique<Form1>(*m_store);
    start();
    QTRY_COMPARE(underlined(txtFirstStatement(*m_form)), markedNextRun);
    if (choice == QStringLiteral("Add to Dictionary")) {
        // Adding a word writes the personal word list, readable and writable by its owner and by
        // no one else.
        QCOMPARE(QFile::permissions(setup.personalWordList),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
}

// The lines of a table the plan reads are drawn fixed-width, also a header made one by the
// delimiter row typed below it; the text itself is untouched. "Insert Table" is one edit.
void TestForm1::tableLinesAndInsertTable()
{
    const QString statement =
        QStringLiteral("Prices\n| a | b |\n|---|--:|\n| 1 | 2 |\nChart: bar | x\nx | y");
    put(PlanSections::key(PlanStrip::First, 4), statement);
    loadAndShow();
    QPlainTextEdit* box = txtFirstStatement(*m_form);
    QTRY_COMPARE(fixedWidthLines(box), (QList<int>{1, 2, 3}));
    QCOMPARE(box->toPlainText(), statement);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    m_file->clearWrites();
    // Return then "-|-" put a delimiter row at block 6, which turns "x | y" at block 5 into a
    // header, while block 4 stays proportional.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("-|-"));
    QTRY_COMPARE(fixedWidthLines(box), (QList<int>{1, 2, 3, 5, 6}));
    // One write per keystroke: drawing the header anew stores nothing.
    QCOMPARE(m_file->writes().size(), 4);

    const QString before = box->toPlainText();
    // A keyboard context-menu request, sent to the box itself.
    QContextMenuEvent click(QContextMenuEvent::Keyboard, QPoint(4, 4),
                            box->viewport()->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(box, &click);
    auto* menu = box->findChild<QMenu*>();
    QVERIFY(menu);
    // Insert Table is the menu's last entry.
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("Insert Table"));
    menu->actions().last()->trigger();
    menu->close();
    const QString skeleton = QStringLiteral("| Column 1 | Column 2 |\n|---|---|\n|  |  |\n|  |  |");
    // The skeleton goes after a new break at the end, as blocks 7 to 10, and the stored form has
    // CR LF.
    QCOMPARE(box->toPlainText(), before + QStringLiteral("\n") + skeleton);
    QCOMPARE(get(PlanSections::key(PlanStrip::First, 4)),
             QString(before + QStringLiteral("\n") + skeleton)
                 .replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    QTRY_COMPARE(fixedWidthLines(box), (QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    // One Ctrl+Z removes the whole insertion, so it was a single edit.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), before);
}

// The notes box opens under the statement with its shortcut, takes the caret, and stores every
// keystroke under the section's own notes key; a store without notes gets none by being shown.
void TestForm1::notesBoxStoresEveryKeystroke()
{
    const QString pricing = QStringLiteral("Say the price last.\r\nThen the cup.");
    put(QStringLiteral("SecondNotesMkt_2"), pricing);
    loadAndShow();
    // Showing the plan stored no notes for section 4: FindSetting finds nothing.
    QVERIFY(!m_store->FindSetting(kApplicationName, kProductTitle, QStringLiteral("FirstNotesMkt_4")));
    auto* notes = m_form->findChild<QPlainTextEdit*>(QStringLiteral("txtFirstNotes"));
    auto* lowerNotes = m_form->findChild<QPlainTextEdit*>(QStringLiteral("txtSecondNotes"));
    QVERIFY(notes && lowerNotes && !notes->isVisible());
    txtFirstStatement(*m_form)->setFocus();
    m_file->clearWrites();
    // Ctrl+Shift+N is sent to the focused statement box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(notes->isVisible());
    QCOMPARE(QApplication::focusWidget(), notes);
    // The notes box lies inside the upper panel and clear of the statement box.
    QVERIFY(Picture1(*m_form)->rect().contains(notes->geometry()));
    QVERIFY(!notes->geometry().intersects(txtFirstStatement(*m_form)->geometry()));
    QTest::keyClicks(notes, QStringLiteral("ab"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("c"));
    const QString key = QStringLiteral("FirstNotesMkt_4");
    // One write per keystroke, with Return stored as CR LF.
    QCOMPARE(m_file->writes(), (Entries{{key, QStringLiteral("a")},
                                        {key, QStringLiteral("ab")},
                                        {key, QStringLiteral("ab\r\n")},
                                        {key, QStringLiteral("ab\r\nc")}}));
    clickTab(SSTab3(*m_form), 2);
    // Once its tab is current, the lower notes box shows section 2's stored notes, and the stored
    // value is unchanged.
    QCOMPARE(lowerNotes->toPlainText(), onScreen(pricing));
    QCOMPARE(get(QStringLiteral("SecondNotesMkt_2")), pricing);
    // The shortcut again, from whichever widget has focus, leaves both notes boxes hidden.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!notes->isVisible() && !lowerNotes->isVisible());
}

DECKWRIGHT_GUI_TEST_MAIN(TestForm1)
#include "test_form1.moc"
