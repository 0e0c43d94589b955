#include "editor/ui/Form1.h"

#include "editor/StatementText.h"
#include "editor/ui/LineSpelling.h"
#include "editor/ui/PictureBox.h"
#include "editor/ui/StatementSpelling.h"
#include "editor/ui/TabStrip.h"
#include "generator/LessonPlan.h"
#include "generator/ObjectModel.h"
#include "generator/PowerPoint1.h"
#include "generator/StoredStatements.h"
#include "plan/Audiences.h"
#include "plan/Plan.h"
#include "shell/ErrorReport.h"
#include "shell/MessageSeam.h"
#include "shell/SettingsStore.h"
#include "shell/StepGuard.h"
#include "shell/Twips.h"
#include "spelling/SpellChecker.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace deckwright {
namespace {

QFont arialBold(double points)
{
    // Arial's metric twin stands in where Arial itself is not installed.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The statement boxes' height alone, and with the notes box below: the notes take the lower
// two fifths of the panel, a gap of four pixels between the two.
constexpr int kFirstStatementHeight = 3375;
constexpr int kSecondStatementHeight = 3315;
constexpr int kNotesGap = 60;

int statementHeightBesideNotes(int height)
{
    return height * 3 / 5;
}

const QString kUnreadableNotice =
    QStringLiteral("Could not be read from the settings store. Click here to try again.");

// A screen reader announces a window by its role and title when it gets the focus; as a plain
// widget the window would be an unnamed filler and the reader would say nothing of it.
QAccessibleInterface* windowFactory(const QString&, QObject* object)
{
    if (auto* form = qobject_cast<Form1*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

Form1::Form1(SettingsStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(accessibleAsWindow);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProductTitle);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The controls sit on a page of the designed size inside a scroll area without a frame:
    // where the window fits the screen the page fills it exactly and nothing scrolls, and on a
    // screen too small for it the window is made smaller and the page scrolls instead of being
    // cut off.
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("Form1Page"));
    m_page->setFixedSize(twipsToPixels(12720), twipsToPixels(11250));
    m_page->setMouseTracking(true);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("Form1ScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Not a stop of the tab order: the keyboard scrolls it by moving between its controls.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(m_page);
    m_scrollArea->viewport()->setMouseTracking(true);
    m_scrollArea->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    setFixedSize(m_page->size());
    setFont(arialBold(9));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
    setMouseTracking(true);

    createControls();
    arrangeTabOrder();

    m_productName = {m_txtProductName, kProductNameKey};
    m_planTitle = {m_txtMktPlan, kPlanTitleKey};
    m_firstStatement.strip = PlanStrip::First;
    m_firstStatement.tabs = m_ssTab1;
    m_firstStatement.box = m_txtFirstStatement;
    m_secondStatement.strip = PlanStrip::Second;
    m_secondStatement.tabs = m_ssTab3;
    m_secondStatement.box = m_txtSecondStatement;
    m_firstStatement.notes = m_txtFirstNotes;
    m_secondStatement.notes = m_txtSecondNotes;

    connect(m_ssTab1, &TabStrip::tabClicked, this, &Form1::SSTab1_Click);
    connect(m_ssTab3, &TabStrip::tabClicked, this, &Form1::SSTab3_Click);
    connect(m_txtProductName, &QLineEdit::textChanged, this, &Form1::txtProductName_Change);
    connect(m_txtMktPlan, &QLineEdit::textChanged, this, &Form1::txtMktPlan_Change);
    connect(m_txtFirstStatement, &QPlainTextEdit::textChanged, this, &Form1::txtFirstStatement_Change);
    connect(m_txtSecondStatement, &QPlainTextEdit::textChanged, this, &Form1::txtSecondStatement_Change);
    connect(m_txtFirstNotes, &QPlainTextEdit::textChanged, this, &Form1::txtFirstNotes_Change);
    connect(m_txtSecondNotes, &QPlainTextEdit::textChanged, this, &Form1::txtSecondNotes_Change);
    connect(m_cmdNotes, &QPushButton::toggled, this, &Form1::cmdNotes_Toggled);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")), this), &QShortcut::activated,
            m_cmdNotes, &QPushButton::toggle);
    connect(m_pushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    // Ctrl+Q, as in every desktop program; it closes the window just as the close box does, so a
    // run in progress is let finish its step first (closeEvent).
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);

    m_firstSpelling = new StatementSpelling(*m_txtFirstStatement);
    m_secondSpelling = new StatementSpelling(*m_txtSecondStatement);
    m_firstNotesSpelling = new StatementSpelling(*m_txtFirstNotes);
    m_secondNotesSpelling = new StatementSpelling(*m_txtSecondNotes);
    // The title is prose and checked; the product name is the user's own word, known as typed.
    m_titleSpelling = new LineSpelling(*m_txtMktPlan);
    connect(m_firstNotesSpelling, &StatementSpelling::wordAccepted, this, &Form1::checkSpellingAgain);
    connect(m_secondNotesSpelling, &StatementSpelling::wordAccepted, this, &Form1::checkSpellingAgain);
    connect(m_firstSpelling, &StatementSpelling::wordAccepted, this, &Form1::checkSpellingAgain);
    connect(m_secondSpelling, &StatementSpelling::wordAccepted, this, &Form1::checkSpellingAgain);
    m_productNameSettled.setSingleShot(true);
    m_productNameSettled.setInterval(400);
    connect(&m_productNameSettled, &QTimer::timeout, this, [this] {
        if (m_spelling) {
            m_spelling->setProductName(m_txtProductName->text());
            checkSpellingAgain();
        }
    });

    // Mouse clicks on a multi-line box land on its viewport, focus changes on the box itself.
    for (QWidget* watched : {static_cast<QWidget*>(m_pushButton1), static_cast<QWidget*>(m_frame1),
                             static_cast<QWidget*>(m_frame2), static_cast<QWidget*>(m_txtProductName),
                             static_cast<QWidget*>(m_txtMktPlan), static_cast<QWidget*>(m_txtFirstStatement),
                             static_cast<QWidget*>(m_txtSecondStatement), m_txtFirstStatement->viewport(),
                             m_txtSecondStatement->viewport()}) {
        watched->installEventFilter(this);
    }

    // The first stop of the tab order has the caret when the window first shows.
    m_txtProductName->setFocus(Qt::OtherFocusReason);
}

Form1::~Form1()
{
    // A dictionary still loading is waited for; it takes tens of milliseconds.
    if (m_spellingLoad) {
        m_spellingLoad->wait();
    }
}

void Form1::startSpelling(const SpellingSetup& setup)
{
    if (m_spellingLoad) {
        return;
    }
    m_spellingLoad.reset(QThread::create([this, setup] {
        try {
            m_spelling = SpellChecker::open(setup);
        } catch (const std::exception& error) {
            m_spellingProblem = QString::fromUtf8(error.what());
        }
    }));
    connect(m_spellingLoad.get(), &QThread::finished, this, &Form1::spellingLoaded);
    m_spellingLoad->start(QThread::LowPriority);
}

void Form1::spellingLoaded()
{
    QTextStream err(stderr);
    if (!m_spelling) {
        err << "deckwright: " << m_spellingProblem << "; spelling is not checked\n";
        emit spellingReady(false);
        return;
    }
    if (!m_spelling->personalListProblem().isEmpty()) {
        err << "deckwright: the personal word list was not read: " << m_spelling->personalListProblem()
            << '\n';
    }
    m_spelling->setProductName(m_txtProductName->text());
    m_firstSpelling->setChecker(m_spelling.get());
    m_secondSpelling->setChecker(m_spelling.get());
    m_firstNotesSpelling->setChecker(m_spelling.get());
    m_secondNotesSpelling->setChecker(m_spelling.get());
    m_titleSpelling->setChecker(m_spelling.get());
    emit spellingReady(true);
}

void Form1::checkSpellingAgain()
{
    m_firstSpelling->checkAgain();
    m_secondSpelling->checkAgain();
    m_firstNotesSpelling->checkAgain();
    m_secondNotesSpelling->checkAgain();
    m_titleSpelling->checkAgain();
}

void Form1::createControls()
{
    m_pushButton1 = new QPushButton(QStringLiteral("Start Creating Template"), m_page);
    m_pushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_pushButton1->setGeometry(twipsRect(120, 107, 12480, 400));
    m_pushButton1->setFont(arialBold(11.25));
    QPalette buttonColours = m_pushButton1->palette();
    buttonColours.setColor(QPalette::Button, Qt::white);
    m_pushButton1->setPalette(buttonColours);
    m_pushButton1->setMouseTracking(true);

    auto makeFrame = [this](const QString& name, const QString& caption, const QRect& geometry) {
        auto* frame = new QGroupBox(caption, m_page);
        frame->setObjectName(name);
        frame->setGeometry(geometry);
        frame->setAutoFillBackground(true);
        frame->setMouseTracking(true);
        return frame;
    };
    auto makeLine = [](QGroupBox* frame, const QString& name) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(name);
        box->setGeometry(twipsRect(240, 300, 12000, 375));
        // A stored value longer than the usual limit would otherwise be cut and written back cut.
        box->setMaxLength(std::numeric_limits<int>::max());
        return box;
    };
    m_frame1 =
        makeFrame(QStringLiteral("Frame1"), QStringLiteral("Product Name"), twipsRect(120, 550, 12480, 820));
    m_txtProductName = makeLine(m_frame1, QStringLiteral("txtProductName"));
    m_frame2 = makeFrame(QStringLiteral("Frame2"), QStringLiteral("Marketing Plan"),
                         twipsRect(120, 1440, 12480, 820));
    m_txtMktPlan = makeLine(m_frame2, QStringLiteral("txtMktPlan"));
    // A screen reader names each box by the caption of the frame around it.
    m_txtProductName->setAccessibleName(m_frame1->title());
    m_txtMktPlan->setAccessibleName(m_frame2->title());

    auto makeStrip = [this](const QString& name, PlanStrip strip, int tabsPerRow, const QRect& geometry) {
        auto* tabs = new TabStrip(m_page);
        tabs->setObjectName(name);
        tabs->setGeometry(geometry);
        tabs->setCaptions(PlanSections::captions(strip));
        tabs->setTabsPerRow(tabsPerRow);
        tabs->setTabHeight(twipsToPixels(300));
        return tabs;
    };
    auto makeStatement = [this](const QString& pictureName, const QRect& pictureGeometry,
                                const QString& boxName, const QRect& boxGeometry, PictureBox*& picture) {
        // Created after the strips, so the panel lies in front of its strip's page area.
        picture = new PictureBox(m_page);
        picture->setObjectName(pictureName);
        picture->setGeometry(pictureGeometry);
        auto* box = new QPlainTextEdit(picture);
        box->setObjectName(boxName);
        box->setGeometry(boxGeometry);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab moves on to the next control, as in every other box of the window.
        box->setTabChangesFocus(true);
        return box;
    };
    m_ssTab1 = makeStrip(QStringLiteral("SSTab1"), PlanStrip::First, 4, twipsRect(120, 2385, 12480, 4335));
    m_ssTab1->setCurrentIndex(4);
    m_ssTab3 = makeStrip(QStringLiteral("SSTab3"), PlanStrip::Second, 5, twipsRect(120, 6840, 12480, 4275));
    m_ssTab3->setCurrentIndex(0);
    m_txtFirstStatement =
        makeStatement(QStringLiteral("Picture1"), twipsRect(180, 3045, 12200, 3600),
                      QStringLiteral("txtFirstStatement"), twipsRect(120, 120, 11970, 3375), m_picture1);
    m_txtSecondStatement =
        makeStatement(QStringLiteral("Picture2"), twipsRect(180, 7500, 12200, 3560),
                      QStringLiteral("txtSecondStatement"), twipsRect(120, 120, 11970, 3315), m_picture2);
    // Hidden until the user asks for them, so the window looks as it always has.
    const auto makeNotes = [](PictureBox* picture, const QString& name, int statementHeight) {
        auto* box = new QPlainTextEdit(picture);
        box->setObjectName(name);
        const int statementPart = statementHeightBesideNotes(statementHeight);
        box->setGeometry(twipsRect(120, 120 + statementPart + kNotesGap, 11970,
                                   statementHeight - statementPart - kNotesGap));
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setTabChangesFocus(true);
        box->setFont(arialBold(9));
        box->hide();
        return box;
    };
    m_txtFirstNotes = makeNotes(m_picture1, QStringLiteral("txtFirstNotes"), kFirstStatementHeight);
    m_txtSecondNotes = makeNotes(m_picture2, QStringLiteral("txtSecondNotes"), kSecondStatementHeight);
    // In the empty right end of the product-name frame's caption line.
    m_cmdNotes = new QPushButton(QStringLiteral("Speaker Notes"), m_frame1);
    m_cmdNotes->setObjectName(QStringLiteral("cmdNotes"));
    m_cmdNotes->setCheckable(true);
    m_cmdNotes->setGeometry(twipsRect(10560, 0, 1800, 285));
    m_cmdNotes->setFont(arialBold(8));
    m_cmdNotes->setToolTip(QStringLiteral("Show or hide what to say beside each statement (Ctrl+Shift+N)"));
    m_cmdNotes->setAccessibleName(QStringLiteral("Speaker notes"));
    m_ssTab1->setAccessibleName(QStringLiteral("Plan sections 1 to 8"));
    m_ssTab3->setAccessibleName(QStringLiteral("Plan sections 9 to 16"));
    m_picture1->setAccessibleName(QStringLiteral("Statement panel of plan sections 1 to 8"));
    m_picture2->setAccessibleName(QStringLiteral("Statement panel of plan sections 9 to 16"));
}

void Form1::arrangeTabOrder()
{
    // A hidden notes box is passed over.
    const QWidget* order[] = {m_txtProductName,
                              m_txtMktPlan,
                              m_txtFirstStatement,
                              m_txtFirstNotes,
                              m_txtSecondStatement,
                              m_txtSecondNotes,
                              m_ssTab1,
                              m_ssTab3,
                              m_picture1,
                              m_picture2,
                              m_pushButton1,
                              m_cmdNotes};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void Form1::LoadMarketPlan()
{
    loadLine(m_productName);
    loadLine(m_planTitle);
    SSTab1_Click(0);
    SSTab3_Click(0);
}

void Form1::SSTab1_Click(int)
{
    showSection(m_firstStatement);
}

void Form1::SSTab3_Click(int)
{
    showSection(m_secondStatement);
}

void Form1::txtProductName_Change()
{
    storeLine(m_productName);
    m_productNameSettled.start();
}

void Form1::txtMktPlan_Change()
{
    storeLine(m_planTitle);
}

void Form1::txtFirstStatement_Change()
{
    storeStatement(m_firstStatement);
}

void Form1::txtSecondStatement_Change()
{
    storeStatement(m_secondStatement);
}

void Form1::txtFirstNotes_Change()
{
    storeNotes(m_firstStatement);
}

void Form1::txtSecondNotes_Change()
{
    storeNotes(m_secondStatement);
}

void Form1::cmdNotes_Toggled(bool shown)
{
    for (StatementBox* statement : {&m_firstStatement, &m_secondStatement}) {
        const int height =
            statement->strip == PlanStrip::First ? kFirstStatementHeight : kSecondStatementHeight;
        const QRect whole = twipsRect(120, 120, 11970, height);
        statement->box->setGeometry(shown ? twipsRect(120, 120, 11970, statementHeightBesideNotes(height))
                                          : whole);
        statement->notes->setVisible(shown);
    }
    m_cmdNotes->setChecked(shown);
    // The notes of the statement being written, or else of the first strip.
    QPlainTextEdit* next = m_txtSecondStatement->hasFocus()                              ? m_txtSecondNotes
                           : m_txtFirstNotes->hasFocus() || m_txtSecondNotes->hasFocus() ? nullptr
                                                                                         : m_txtFirstNotes;
    if (shown && next && isVisible()) {
        next->setFocus(Qt::ShortcutFocusReason);
    }
}

void Form1::showNotes(StatementBox& statement)
{
    const std::optional<PlanSection> section =
        PlanSections::find(statement.strip, statement.tabs->currentIndex());
    if (!section) {
        return;
    }
    QString stored;
    const bool read = readSetting(section->notesKey, stored);
    statement.notesUnreadable = !read;
    setUnreadable(statement.notes, !read);
    // Showing notes writes nothing: a store without notes stays without them until some are typed.
    statement.loadingNotes = true;
    statement.notes->setPlainText(read ? StatementText::toEditorText(stored) : QString());
    statement.loadingNotes = false;
    statement.notes->setAccessibleName(QStringLiteral("Speaker notes: %1").arg(section->caption));
    if (read) {
        statement.notes->setPlaceholderText(
            QStringLiteral("What to say while the %1 slide is shown").arg(section->caption));
    }
}

void Form1::storeNotes(StatementBox& statement)
{
    if (statement.loadingNotes || statement.notesUnreadable) {
        return;
    }
    const std::optional<PlanSection> section =
        PlanSections::find(statement.strip, statement.tabs->currentIndex());
    if (section) {
        writeSetting(section->notesKey,
                     StatementText::fromEditorText(statement.notes->document()->toRawText()));
    }
}

void Form1::txtProductName_GotFocus()
{
    selectWholeText(m_txtProductName);
}

void Form1::txtMktPlan_GotFocus()
{
    selectWholeText(m_txtMktPlan);
}

void Form1::selectWholeText(QLineEdit* box)
{
    // Typing then replaces the whole line.
    box->setSelection(0, static_cast<int>(box->text().size()));
}

void Form1::PushButton1_MouseMove()
{
    setMousePointer(kCustomPointer);
}

void Form1::PushButton1_Click()
{
    // A run lets the window handle its events during every pause; a click arriving then would
    // start a second run inside the first, both writing into the office at once.
    if (m_generating) {
        return;
    }
    m_generating = true;
    m_closeRequested = false;
    const auto automation = [this]() -> om::Automation& {
        if (!m_automation) {
            throw std::runtime_error("No presentation program is set up.");
        }
        return *m_automation;
    };

    StepGuard guard(kLocationPushButton1Click);
    bool stop = false;
    guard.step(100, [&] { stop = PowerPoint1::WarnPowerPointOpen(automation()); });
    if (!stop) {
        guard.step(102, [&] {
            LessonPlan::GenerateMarketPlan(
                {.automation = automation(),
                 .statement = LessonPlan::storedStatements(m_store),
                 .productName = [this] { return m_txtProductName->text(); },
                 .planTitle = [this] { return m_txtMktPlan->text(); },
                 .programFolder =
                     m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder,
                 .environment = QProcessEnvironment::systemEnvironment(),
                 .stopRequested = [this] { return m_closeRequested; },
                 .notes = LessonPlan::storedStatements(m_store),
                 .audiences =
                     [this] {
                         return Audiences::fromStored(
                             m_store.GetSetting(kApplicationName, kProductTitle, kAudiencesKey));
                     },
                 // Said before the slides fill, so the user knows why the deck looks as it does.
                 .ignoredChoice =
                     [](const QString& why) {
                         showMessage({why, kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
                     }});
        });
    } else {
        guard.step(110, [&] {
            showMessage({QStringLiteral("Make sure %1 is closed first.").arg(automation().displayName()),
                         kProductTitle, MessageButtons::Ok, MessageIcon::None});
        });
    }
    m_generating = false;
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closed in the middle of a run: the run stops at its next step and hands the office and
    // the half-filled presentation to the user, and the program ends once the click is over.
    // The window itself stays alive until then, so the run never reads a destroyed box.
    if (m_generating) {
        m_closeRequested = true;
    }
    QWidget::closeEvent(event);
}

void Form1::loadLine(LineBox& line)
{
    QString value;
    if (!readSetting(line.key, value)) {
        line.unreadable = true;
        setUnreadable(line.box, true);
        return;
    }
    if (line.unreadable) {
        line.unreadable = false;
        setUnreadable(line.box, false);
    }
    // Raises the change handler when the text differs, which writes the value read back unchanged.
    line.box->setText(value);
}

void Form1::storeLine(LineBox& line)
{
    if (line.unreadable) {
        return;
    }
    writeSetting(line.key, line.box->text());
}

void Form1::showSection(StatementBox& statement)
{
    const std::optional<PlanSection> section =
        PlanSections::find(statement.strip, statement.tabs->currentIndex());
    if (section) {
        keepPlace(statement);
        QString stored;
        if (readSetting(section->key, stored)) {
            if (statement.unreadable) {
                statement.unreadable = false;
                setUnreadable(statement.box, false);
            }
            // A section with no statement shows its guidance text; the change handler raised
            // by setting the text stores what is shown under the current tab's key.
            statement.shownStatement = stored.isEmpty() ? section->guidanceText : stored;
            statement.showing = true;
            statement.box->setPlainText(StatementText::toEditorText(statement.shownStatement));
            statement.showing = false;
            statement.shownEditorText = statement.box->document()->toRawText();
            statement.shownIndex = section->index;
            restorePlace(statement);
            // The same box serves every tab of its strip; its name says which section it holds.
            statement.box->setAccessibleName(QStringLiteral("Statement: %1").arg(section->caption));
            showNotes(statement);
        } else {
            // Nothing is shown that did not come from the store, so nothing can be written over
            // the statement that could not be read.
            statement.unreadable = true;
            statement.shownIndex = -1;
            statement.box->clear();
            setUnreadable(statement.box, true);
            statement.notesUnreadable = true;
            statement.loadingNotes = true;
            statement.notes->clear();
            statement.loadingNotes = false;
            setUnreadable(statement.notes, true);
        }
    }
    if (statement.box->isEnabled() && statement.box->isVisible()) {
        statement.box->setFocus(Qt::OtherFocusReason);
    }
}

void Form1::keepPlace(StatementBox& statement)
{
    if (statement.shownIndex < 0) {
        return;
    }
    const QTextCursor cursor = statement.box->textCursor();
    statement.places.insert(statement.shownIndex,
                            {statement.box->document()->toRawText(), cursor.anchor(), cursor.position(),
                             statement.box->verticalScrollBar()->value()});
}

void Form1::restorePlace(StatementBox& statement)
{
    const auto place = statement.places.constFind(statement.shownIndex);
    // A text that changed since has other lines at those positions: it starts at the top.
    if (place == statement.places.constEnd() || place->editorText != statement.shownEditorText) {
        return;
    }
    QTextCursor cursor = statement.box->textCursor();
    cursor.setPosition(place->anchor);
    cursor.setPosition(place->position, QTextCursor::KeepAnchor);
    statement.box->setTextCursor(cursor);
    statement.box->verticalScrollBar()->setValue(place->scroll);
}

void Form1::storeStatement(StatementBox& statement)
{
    if (statement.unreadable) {
        return;
    }
    const QString editorText = statement.box->document()->toRawText();
    if (statement.showing) {
        statement.shownEditorText = editorText;
    }
    const QString value = editorText == statement.shownEditorText ? statement.shownStatement
                                                                  : StatementText::fromEditorText(editorText);
    writeSetting(PlanSections::key(statement.strip, statement.tabs->currentIndex()), value);
}

void Form1::setUnreadable(QLineEdit* box, bool unreadable)
{
    box->setReadOnly(unreadable);
    box->setPlaceholderText(unreadable ? kUnreadableNotice : QString());
}

void Form1::setUnreadable(QPlainTextEdit* box, bool unreadable)
{
    box->setReadOnly(unreadable);
    box->setPlaceholderText(unreadable ? kUnreadableNotice : QString());
}

bool Form1::readSetting(const QString& key, QString& value)
{
    try {
        value = m_store.GetSetting(kApplicationName, kProductTitle, key);
        m_readFailureTold = false;
        return true;
    } catch (const StoreError& error) {
        if (!m_readFailureTold) {
            m_readFailureTold = true;
            showMessage(
                {QStringLiteral("Deckwright could not read your plan from the settings store\n%1\n\n%2\n\n"
                                "The boxes that could not be filled stay empty and locked, so that "
                                "nothing stored is overwritten. Click into a box to try again.")
                     .arg(m_store.filePath(), QString::fromUtf8(error.what())),
                 kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
        }
        return false;
    }
}

void Form1::writeSetting(const QString& key, const QString& value)
{
    try {
        m_store.SaveSetting(kApplicationName, kProductTitle, key, value);
        m_writeFailureTold = false;
    } catch (const StoreError& error) {
        // Told once per run of failures, not at every keystroke; the text stays on screen and
        // the next change tries again.
        if (!m_writeFailureTold) {
            m_writeFailureTold = true;
            showMessage(
                {QStringLiteral("Deckwright could not save your change to the settings store\n%1\n\n%2\n\n"
                                "Your text stays in the window, and every further change is tried "
                                "again. This message does not come back until a change has been "
                                "saved.")
                     .arg(m_store.filePath(), QString::fromUtf8(error.what())),
                 kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
        }
    }
}

void Form1::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    applyPointer();
}

void Form1::setCustomPointer(const QCursor& cursor)
{
    m_customPointer = cursor;
    m_hasCustomPointer = true;
    applyPointer();
}

void Form1::applyPointer()
{
    if (m_mousePointer == kCustomPointer && m_hasCustomPointer) {
        setCursor(m_customPointer);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    // Only the window's own surface counts (the page the controls sit on is part of it); a move
    // that a control passed on is not one.
    const QWidget* under = childAt(event->position().toPoint());
    if (under == nullptr || under == m_page || under == m_scrollArea->viewport()) {
        setMousePointer(kDefaultPointer);
    }
    QWidget::mouseMoveEvent(event);
}

QSize Form1::sizeHint() const
{
    return m_page->size();
}

bool Form1::switchSectionByKey(QObject* watched, const QKeyEvent& key)
{
    TabStrip* tabs = watched == m_txtFirstStatement    ? m_ssTab1
                     : watched == m_txtSecondStatement ? m_ssTab3
                                                       : nullptr;
    // Through the strip, as a click on a tab goes; the strip then puts the caret back here.
    return tabs && tabs->cycleByKey(key);
}

void Form1::retryUnreadable(QObject* watched)
{
    if (watched == m_txtProductName && m_productName.unreadable) {
        loadLine(m_productName);
    } else if (watched == m_txtMktPlan && m_planTitle.unreadable) {
        loadLine(m_planTitle);
    } else if ((watched == m_txtFirstStatement || watched == m_txtFirstStatement->viewport()) &&
               m_firstStatement.unreadable) {
        showSection(m_firstStatement);
    } else if ((watched == m_txtSecondStatement || watched == m_txtSecondStatement->viewport()) &&
               m_secondStatement.unreadable) {
        showSection(m_secondStatement);
    }
}

void Form1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        m_windowLeft = true;
    }
    QWidget::changeEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (watched == m_pushButton1) {
            PushButton1_MouseMove();
        } else if ((watched == m_frame1 || watched == m_frame2) &&
                   static_cast<QWidget*>(watched)->childAt(move->position().toPoint()) == nullptr) {
            setMousePointer(kDefaultPointer);
        }
        break;
    }
    case QEvent::FocusIn: {
        retryUnreadable(watched);
        const bool comingBack =
            m_windowLeft && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        if ((watched == m_txtProductName || watched == m_txtMktPlan) && !comingBack) {
            if (watched == m_txtProductName) {
                txtProductName_GotFocus();
            } else {
                txtMktPlan_GotFocus();
            }
            const bool byClick = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            m_selectAfterClick = byClick ? static_cast<QLineEdit*>(watched) : nullptr;
        }
        break;
    }
    case QEvent::KeyPress:
        if (switchSectionByKey(watched, *static_cast<QKeyEvent*>(event))) {
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        // A click into a box that already has the focus also asks the store again.
        retryUnreadable(watched);
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_selectAfterClick) {
            m_selectAfterClick = nullptr;
            // A drag that chose part of the text is the user's own selection and stays.
            auto* box = static_cast<QLineEdit*>(watched);
            if (!box->hasSelectedText()) {
                selectWholeText(box);
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace deckwright
