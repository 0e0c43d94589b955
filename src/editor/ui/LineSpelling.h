#pragma once

#include <QObject>

class QLineEdit;

namespace deckwright {

class SpellChecker;

// Spelling help in a one-line box (the plan title): misspelt words get the red wavy underline
// the statement boxes draw, by the same rules --check-spelling uses. A one-line box has no
// highlighter, so the underline is given to it as the text formats an input method may set:
// they change how the text is drawn and never the text, the undo history or the store.
class LineSpelling : public QObject
{
    Q_OBJECT

public:
    explicit LineSpelling(QLineEdit& box);

    // Checks with `checker` from now on (nullptr: no checking); it must outlive this object.
    void setChecker(SpellChecker* checker);
    // Checks the text again: a word has become known, or the product name changed.
    void checkAgain();

private:
    QLineEdit& m_box;
    SpellChecker* m_checker = nullptr;
    bool m_queued = false;
};

} // namespace deckwright
