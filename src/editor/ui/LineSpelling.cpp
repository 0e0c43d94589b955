#include "editor/ui/LineSpelling.h"

#include "spelling/SpellChecker.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCharFormat>
#include <QTimer>

namespace deckwright {

LineSpelling::LineSpelling(QLineEdit& box) : QObject(&box), m_box(box)
{
    // Every change of the text moves the words, so the marks are made anew after it; not from
    // within the change itself, which the box is still finishing.
    connect(&m_box, &QLineEdit::textChanged, this, &LineSpelling::checkAgain);
}

void LineSpelling::setChecker(SpellChecker* checker)
{
    m_checker = checker;
    checkAgain();
}

void LineSpelling::checkAgain()
{
    if (m_queued) {
        return;
    }
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        QTextCharFormat misspelt;
        misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        misspelt.setUnderlineColor(Qt::red);
        // The formats count from the caret; an event with no text to commit or compose leaves
        // the text, the caret and the selection as they are.
        const int caret = m_box.cursorPosition();
        QList<QInputMethodEvent::Attribute> marks;
        if (m_checker) {
            for (const WordSpan& word : m_checker->misspellings(m_box.text())) {
                marks.append({QInputMethodEvent::TextFormat, word.start - caret, word.length, misspelt});
            }
        }
        QInputMethodEvent event(QString(), marks);
        QCoreApplication::sendEvent(&m_box, &event);
    });
}

} // namespace deckwright
