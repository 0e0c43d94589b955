#pragma once

#include <QObject>
#include <QTimer>

class QMenu;
class QPlainTextEdit;
class QPoint;
class QTextCursor;

namespace deckwright {

class SpellChecker;
class SpellingHighlighter;

// Spelling help in one statement box: misspelt words get a red wavy underline, and a
// right-click on one offers corrections, "Add to Dictionary" and "Ignore" above the box's usual
// menu. Checking only reads the text; the underline is drawn beside it, so the box's text and
// the store stay exactly as typed. The lines of a table the plan would read are drawn in a
// fixed-width font the same way, the delimiter row is never checked, and the menu ends with
// "Insert Table", which puts a small table at the caret.
class StatementSpelling : public QObject
{
    Q_OBJECT

public:
    explicit StatementSpelling(QPlainTextEdit& box);
    ~StatementSpelling() override;

    // Checks with `checker` from now on (nullptr: no checking); it must outlive this object.
    void setChecker(SpellChecker* checker);
    // Checks the whole text again, the lines on screen first: a word has become known.
    void checkAgain();

signals:
    // The user made a word known through the menu; every box checks again.
    void wordAccepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beforeChange(int position, int removed, int added);
    void showMenu(const QTextCursor& at, const QPoint& viewportPosition, const QPoint& globalPosition);
    void replaceWord(int blockNumber, int start, const QString& word, const QString& replacement);
    void checkPending();
    void insertTable();

    QPlainTextEdit& m_box;
    SpellingHighlighter* m_highlighter = nullptr;
    SpellChecker* m_checker = nullptr;
    // Lines left unchecked by a large change are checked a slice at a time in between events.
    QTimer m_pending;
    int m_nextBlock = 0;
};

} // namespace deckwright
