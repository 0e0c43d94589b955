#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace deckwright {

// A word in a line of text: where it starts and how long it is, in UTF-16 units of the line.
struct WordSpan
{
    int start = 0;
    int length = 0;

    bool operator==(const WordSpan&) const = default;
};

// How a line of prose is cut into the words a spelling dictionary is asked about.
namespace SpellingWords {

// Every word of `line`: letters with apostrophes (' or ’) between them; hyphens, dots and other
// marks separate words. Apostrophes before or after a word are quotes, not part of it.
QList<WordSpan> words(const QString& line);

// The words of `line` worth asking a dictionary about. Left out: words with digits (model
// numbers, "3rd"), words in capitals (acronyms, also in the plural: "KPIs"), web and mail addresses, and the
// words of `productName`, also with a possessive "'s", as the user wrote it.
QList<WordSpan> wordsToCheck(const QString& line, const QStringList& productWords);

// The words of a product name, as wordsToCheck wants them.
QStringList productWords(const QString& productName);

} // namespace SpellingWords
} // namespace deckwright
