#include "editor/ui/StatementSpelling.h"

#include "plan/PlanTable.h"
#include "shell/MessageSeam.h"
#include "shell/ProductNames.h"
#include "spelling/SpellChecker.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

namespace deckwright {
namespace {

// A change this large (a section shown, a long text pasted) is not checked line by line at
// once: that would hold the window for as long as a whole long statement takes. Its lines are
// checked in slices instead, those on screen first.
constexpr int kLargeChange = 10000;
// How long one slice may hold the window: well under a frame, so typing stays smooth.
constexpr qint64 kSliceMilliseconds = 8;

class CheckedMark : public QTextBlockUserData
{
public:
    bool checked = false;
};

CheckedMark* markOf(const QTextBlock& block)
{
    return static_cast<CheckedMark*>(block.userData());
}

// Where a line stands in a table, kept as the line's state so that the line below can be judged
// from it: the same rule as the plan's tables (PlanTables::blocks).
enum TableLine { NoTable = 0, HeaderRow, DelimiterRow, BodyRow };

bool isHeaderRow(const QString& text, const QTextBlock& next)
{
    return text.contains(QLatin1Char('|')) && next.isValid() && !PlanTables::isChartLine(text) &&
           PlanTables::rowCells(text) && PlanTables::delimiterRow(next.text());
}

} // namespace

// Draws the underlines of one box; a line is checked whenever the box's text changes in it.
class SpellingHighlighter : public QSyntaxHighlighter
{
public:
    explicit SpellingHighlighter(QObject* parent, std::function<void()> deferred)
        : QSyntaxHighlighter(parent), m_deferred(std::move(deferred))
    {
        m_misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        m_misspelt.setUnderlineColor(Qt::red);
    }

    const SpellChecker* checker = nullptr;
    bool deferring = false;
    // Told of a line that a delimiter row below has just made a table's header.
    std::function<void(int blockNumber)> headerBelowFound;

protected:
    void highlightBlock(const QString& text) override
    {
        // Lines without a pipe, nearly all of them, cost one scan; the rest are judged with the
        // lines next to them.
        const int above = previousBlockState();
        TableLine line = NoTable;
        if (text.contains(QLatin1Char('|'))) {
            if ((above == DelimiterRow || above == BodyRow) && !PlanTables::isChartLine(text) &&
                PlanTables::rowCells(text)) {
                line = BodyRow;
            } else if (above == HeaderRow && PlanTables::delimiterRow(text)) {
                line = DelimiterRow;
            } else if (isHeaderRow(text, currentBlock().next())) {
                line = HeaderRow;
            }
        }
        // A delimiter row typed under a line makes that line a header; the highlighter only goes
        // on downwards, so the line above is looked at again once this pass is over.
        if (line == NoTable && above == NoTable && PlanTables::delimiterRow(text)) {
            const QTextBlock header = currentBlock().previous();
            if (isHeaderRow(header.text(), currentBlock()) && headerBelowFound) {
                headerBelowFound(header.blockNumber());
            }
        }
        setCurrentBlockState(line);
        if (line != NoTable) {
            setFormat(0, int(text.size()), m_table);
        }
        if (!checker) {
            return;
        }
        auto* mark = static_cast<CheckedMark*>(currentBlockUserData());
        if (!mark) {
            mark = new CheckedMark;
            setCurrentBlockUserData(mark);
        }
        mark->checked = !deferring;
        if (deferring) {
            m_deferred();
            return;
        }
        // Checked, as far as there is anything to check: a delimiter row holds no words.
        if (line == DelimiterRow) {
            return;
        }
        for (const WordSpan& word : checker->misspellings(text)) {
            QTextCharFormat misspelt = m_misspelt;
            if (line != NoTable) {
                misspelt.merge(m_table);
            }
            setFormat(word.start, word.length, misspelt);
        }
    }

private:
    QTextCharFormat m_misspelt;
    // Table lines are set in the system's fixed-width font, so their columns line up as typed.
    QTextCharFormat m_table = [] {
        QTextCharFormat format;
        // The family only: the box's size and weight stay.
        format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        format.setFontFixedPitch(true);
        return format;
    }();
    std::function<void()> m_deferred;
};

StatementSpelling::StatementSpelling(QPlainTextEdit& box) : QObject(&box), m_box(box)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &StatementSpelling::checkPending);
    // Connected before the highlighter, so the size of a change is known before it checks.
    connect(m_box.document(), &QTextDocument::contentsChange, this, &StatementSpelling::beforeChange);
    m_highlighter = new SpellingHighlighter(this, [this] {
        // Asked once per deferred line; restarting the timer each time would cost more than the line.
        if (!m_pending.isActive()) {
            m_pending.start();
        }
    });
    m_highlighter->headerBelowFound = [this](int blockNumber) {
        QMetaObject::invokeMethod(
            this,
            [this, blockNumber] {
                // As for the underlines: drawing the line anew must not store the statement again.
                const QSignalBlocker quiet(&m_box);
                const QTextBlock block = m_box.document()->findBlockByNumber(blockNumber);
                if (block.isValid()) {
                    m_highlighter->rehighlightBlock(block);
                }
            },
            Qt::QueuedConnection);
    };
    m_highlighter->setDocument(m_box.document());
    // The mouse's menu request arrives at the viewport, the keyboard's at the box.
    m_box.viewport()->installEventFilter(this);
    m_box.installEventFilter(this);
}

StatementSpelling::~StatementSpelling() = default;

void StatementSpelling::setChecker(SpellChecker* checker)
{
    m_checker = checker;
    m_highlighter->checker = checker;
    checkAgain();
}

void StatementSpelling::beforeChange(int, int, int added)
{
    m_highlighter->deferring = added > kLargeChange;
}

void StatementSpelling::checkAgain()
{
    for (QTextBlock block = m_box.document()->begin(); block.isValid(); block = block.next()) {
        if (CheckedMark* mark = markOf(block)) {
            mark->checked = false;
        } else {
            block.setUserData(new CheckedMark);
        }
    }
    m_nextBlock = 0;
    m_pending.start();
}

void StatementSpelling::checkPending()
{
    QElapsedTimer slice;
    slice.start();
    m_highlighter->deferring = false;
    // Drawing the underlines anew tells the box its contents changed, as if the text had; its
    // change signal would store the statement once per line checked.
    const QSignalBlocker quiet(&m_box);
    const auto check = [this](const QTextBlock& block) {
        const CheckedMark* mark = markOf(block);
        if (!mark || !mark->checked) {
            m_highlighter->rehighlightBlock(block);
        }
    };
    // The lines on screen first, wherever the user is.
    const QTextBlock last = m_box.cursorForPosition(QPoint(0, m_box.viewport()->height() - 1)).block();
    for (QTextBlock block = m_box.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        check(block);
        if (block == last) {
            break;
        }
    }
    QTextBlock block = m_box.document()->findBlockByNumber(m_nextBlock);
    for (; block.isValid() && slice.elapsed() < kSliceMilliseconds; block = block.next()) {
        check(block);
    }
    if (!block.isValid()) {
        // Lines edited behind the pass (a long paste above it, lines deleted above it that moved
        // unchecked ones up) are looked for once more from the top.
        for (block = m_box.document()->begin(); block.isValid(); block = block.next()) {
            const CheckedMark* mark = markOf(block);
            if (!mark || !mark->checked) {
                break;
            }
        }
    }
    if (block.isValid()) {
        m_nextBlock = block.blockNumber();
        m_pending.start();
    } else {
        m_nextBlock = 0;
    }
}

bool StatementSpelling::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu) {
        return QObject::eventFilter(watched, event);
    }
    auto* request = static_cast<QContextMenuEvent*>(event);
    if (watched == m_box.viewport()) {
        showMenu(m_box.cursorForPosition(request->pos()), request->pos(), request->globalPos());
    } else {
        // From the keyboard: the word at the caret, the menu below its line so the word stays in sight.
        const QPoint below = m_box.cursorRect().bottomLeft() + QPoint(0, 4);
        showMenu(m_box.textCursor(), below, m_box.viewport()->mapToGlobal(below));
    }
    return true;
}

void StatementSpelling::showMenu(const QTextCursor& at, const QPoint& viewportPosition,
                                 const QPoint& globalPosition)
{
    QMenu* menu = m_box.createStandardContextMenu(viewportPosition);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QTextBlock block = at.block();
    const int position = at.position() - block.position();
    const QList<WordSpan> misspelt =
        m_checker && !m_box.isReadOnly() ? m_checker->misspellings(block.text()) : QList<WordSpan>();
    for (const WordSpan& span : misspelt) {
        if (position < span.start || position > span.start + span.length) {
            continue;
        }
        const QString word = block.text().mid(span.start, span.length);
        QList<QAction*> actions;
        const int blockNumber = block.blockNumber();
        for (const QString& suggestion : m_checker->suggestions(word)) {
            auto* action = new QAction(suggestion, menu);
            connect(action, &QAction::triggered, this,
                    [=, this] { replaceWord(blockNumber, span.start, word, suggestion); });
            actions.append(action);
        }
        if (actions.isEmpty()) {
            auto* none = new QAction(QStringLiteral("No Suggestions"), menu);
            none->setEnabled(false);
            actions.append(none);
        }
        const auto separator = [menu] {
            auto* line = new QAction(menu);
            line->setSeparator(true);
            return line;
        };
        actions.append(separator());
        auto* add = new QAction(QStringLiteral("Add to Dictionary"), menu);
        connect(add, &QAction::triggered, this, [this, word] {
            const QString problem = m_checker->addToPersonalList(word);
            if (!problem.isEmpty()) {
                showMessage({QStringLiteral("\"%1\" is known until Deckwright ends, but it could not be "
                                            "kept in your personal word list:\n%2")
                                 .arg(word, problem),
                             kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
            }
            emit wordAccepted();
        });
        auto* ignore = new QAction(QStringLiteral("Ignore"), menu);
        connect(ignore, &QAction::triggered, this, [this, word] {
            m_checker->ignore(word);
            emit wordAccepted();
        });
        actions << add << ignore << separator();
        menu->insertActions(menu->actions().value(0), actions);
        break;
    }
    if (!menu->actions().isEmpty()) {
        menu->addSeparator();
    }
    QAction* insertTable = menu->addAction(QStringLiteral("Insert Table"));
    insertTable->setEnabled(!m_box.isReadOnly());
    connect(insertTable, &QAction::triggered, this, &StatementSpelling::insertTable);
    menu->popup(globalPosition);
}

void StatementSpelling::insertTable()
{
    // A header, the delimiter row and two empty rows, on lines of their own.
    QString skeleton = QStringLiteral("| Column 1 | Column 2 |\n|---|---|\n|  |  |\n|  |  |");
    QTextCursor cursor = m_box.textCursor();
    if (cursor.selectionStart() > cursor.block().position()) {
        skeleton.prepend(QLatin1Char('\n'));
    }
    QTextCursor end = cursor;
    end.setPosition(cursor.selectionEnd());
    if (!end.atBlockEnd()) {
        skeleton.append(QLatin1Char('\n'));
    }
    // One edit, undone in one step; the box's change handler stores it as typing would be.
    cursor.beginEditBlock();
    cursor.insertText(skeleton);
    cursor.endEditBlock();
    m_box.setTextCursor(cursor);
}

void StatementSpelling::replaceWord(int blockNumber, int start, const QString& word,
                                    const QString& replacement)
{
    const QTextBlock block = m_box.document()->findBlockByNumber(blockNumber);
    // The text cannot change while the menu is open; should it have, nothing is replaced.
    if (!block.isValid() || block.text().mid(start, word.size()) != word) {
        return;
    }
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + start);
    cursor.setPosition(block.position() + start + int(word.size()), QTextCursor::KeepAnchor);
    // One edit, as typing it would be: the box's change handler stores the statement.
    cursor.insertText(replacement);
    m_box.setTextCursor(cursor);
}

} // namespace deckwright
