#pragma once

#include "plan/PlanSections.h"

#include <QCursor>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <memory>

class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QThread;

namespace deckwright {

class PictureBox;
class SettingsStore;
class SpellChecker;
class LineSpelling;
class StatementSpelling;
class TabStrip;
struct SpellingSetup;

namespace om {
class Automation;
}

// The main window, in which the user writes the marketing plan. It keeps no copy of the plan:
// every change of its four text boxes is written to the settings store at once, and choosing a
// tab reloads that strip's statement box from the store.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // Mouse pointer settings of the window: the arrow, or the custom pointer given at start-up.
    // The values 0 and 99 are the ones this window's first version used for the two settings.
    static constexpr int kDefaultPointer = 0;
    static constexpr int kCustomPointer = 99;

    explicit Form1(SettingsStore& store, QWidget* parent = nullptr);
    ~Form1() override;

    // Fills the window from the store; called once at start-up while the window is hidden.
    void LoadMarketPlan();

    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    // The image shown for the custom pointer; until one is given the custom pointer is the arrow.
    void setCustomPointer(const QCursor& cursor);

    // The presentation program that the Generate command drives; it must outlive the window.
    void setAutomation(om::Automation* automation) { m_automation = automation; }
    // The folder that holds the template; the program's own folder unless set.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // Loads the spelling dictionary on a thread of its own and, once it is there, underlines the
    // misspelt words of both statement boxes. Without a dictionary nothing is underlined and one
    // line on standard error says why. Called once, after the window is shown.
    void startSpelling(const SpellingSetup& setup);

    // True while the Generate command runs.
    bool isGenerating() const { return m_generating; }

    // The designed size of the window's inside; the window is smaller only on a screen too
    // small for it, and then its content scrolls.
    QSize sizeHint() const override;

signals:
    // Spelling has been set up: `checking` is false when no dictionary could be loaded.
    void spellingReady(bool checking);

public slots:
    // Show the section at the strip's current tab; previousTab is not needed for that.
    void SSTab1_Click(int previousTab);
    void SSTab3_Click(int previousTab);

    void txtProductName_Change();
    void txtMktPlan_Change();
    void txtFirstStatement_Change();
    void txtSecondStatement_Change();
    // The notes boxes under the statement boxes: each change is stored under the notes key of the
    // strip's current section.
    void txtFirstNotes_Change();
    void txtSecondNotes_Change();
    // The "Speaker Notes" button and Ctrl+Shift+N: shows or hides both notes boxes.
    void cmdNotes_Toggled(bool shown);

    void txtProductName_GotFocus();
    void txtMktPlan_GotFocus();

    void PushButton1_MouseMove();
    // The Generate command, connected to the button's clicked(): warns about a running office,
    // then generates the presentation from the plan.
    void PushButton1_Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One of the two single-line boxes and the entry it edits.
    struct LineBox
    {
        QLineEdit* box = nullptr;
        QString key;
        // The last read failed: the box is locked and empty, and nothing it holds is stored.
        bool unreadable = false;
    };

    // Where the user was in a section: caret, selection and scroll, valid for that text only.
    struct SectionPlace
    {
        QString editorText;
        int anchor = 0;
        int position = 0;
        int scroll = 0;
    };

    // One strip with its statement box.
    struct StatementBox
    {
        PlanStrip strip = PlanStrip::First;
        TabStrip* tabs = nullptr;
        QPlainTextEdit* box = nullptr;
        // What was read from the store (or the guidance text) when the section was shown, and
        // the editor's text for it. While the box still holds exactly that text, the stored
        // form is written back byte for byte, whatever line breaks it uses.
        QString shownStatement;
        QString shownEditorText;
        bool showing = false;
        bool unreadable = false;
        // The section the box shows now, and where the user was in each section left this run.
        int shownIndex = -1;
        QHash<int, SectionPlace> places;
        // The speaker notes of the section shown, under the statement box while notes are shown.
        QPlainTextEdit* notes = nullptr;
        // Set while the notes box is filled from the store, which is no edit to store back.
        bool loadingNotes = false;
        bool notesUnreadable = false;
    };

    void createControls();
    void arrangeTabOrder();
    void loadLine(LineBox& line);
    void storeLine(LineBox& line);
    void showSection(StatementBox& statement);
    void keepPlace(StatementBox& statement);
    void restorePlace(StatementBox& statement);
    void storeStatement(StatementBox& statement);
    void showNotes(StatementBox& statement);
    void storeNotes(StatementBox& statement);
    void setUnreadable(QLineEdit* box, bool unreadable);
    void setUnreadable(QPlainTextEdit* box, bool unreadable);
    void selectWholeText(QLineEdit* box);
    // Ctrl+Tab, Ctrl+PgDn and their reverse in a statement box switch that strip's section.
    bool switchSectionByKey(QObject* watched, const QKeyEvent& key);
    // Reads a box again whose last read failed, when the user goes into it.
    void retryUnreadable(QObject* watched);
    bool readSetting(const QString& key, QString& value);
    void writeSetting(const QString& key, const QString& value);
    void applyPointer();
    void spellingLoaded();
    void checkSpellingAgain();

    SettingsStore& m_store;

    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_page = nullptr;

    QPushButton* m_pushButton1 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_txtProductName = nullptr;
    QLineEdit* m_txtMktPlan = nullptr;
    TabStrip* m_ssTab1 = nullptr;
    TabStrip* m_ssTab3 = nullptr;
    PictureBox* m_picture1 = nullptr;
    PictureBox* m_picture2 = nullptr;
    QPlainTextEdit* m_txtFirstStatement = nullptr;
    QPlainTextEdit* m_txtSecondStatement = nullptr;
    QPlainTextEdit* m_txtFirstNotes = nullptr;
    QPlainTextEdit* m_txtSecondNotes = nullptr;
    QPushButton* m_cmdNotes = nullptr;

    LineBox m_productName;
    LineBox m_planTitle;
    StatementBox m_firstStatement;
    StatementBox m_secondStatement;

    // A failure is told once; the flag is cleared by the next read or write that works.
    bool m_readFailureTold = false;
    bool m_writeFailureTold = false;

    // A box focused by a mouse click: its whole text is selected again once the click is over,
    // since the click itself places the caret.
    QLineEdit* m_selectAfterClick = nullptr;

    // The user has been in another window since this one first showed. Coming back is not a move
    // of the focus inside the window: the caret and selection stay where the user left them.
    bool m_windowLeft = false;

    om::Automation* m_automation = nullptr;
    QString m_programFolder;
    bool m_generating = false;
    bool m_closeRequested = false;

    // The dictionary, loaded off the window's thread; then used on this thread alone.
    std::unique_ptr<QThread> m_spellingLoad;
    std::unique_ptr<SpellChecker> m_spelling;
    QString m_spellingProblem;
    StatementSpelling* m_firstSpelling = nullptr;
    StatementSpelling* m_secondSpelling = nullptr;
    StatementSpelling* m_firstNotesSpelling = nullptr;
    StatementSpelling* m_secondNotesSpelling = nullptr;
    LineSpelling* m_titleSpelling = nullptr;
    // The product name is checked again once the user pauses typing it.
    QTimer m_productNameSettled;

    int m_mousePointer = kDefaultPointer;
    QCursor m_customPointer;
    bool m_hasCustomPointer = false;
};

} // namespace deckwright
