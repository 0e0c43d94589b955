/*
 * Cuts a line of prose into word spans and picks out those a dictionary should be asked about.
 * words scans the line one UTF-16 unit at a time and keeps an apostrophe only between two word
 * characters. wordsToCheck takes those spans and drops each one whose blank-delimited run is an
 * address, or that has a digit, is in capitals or is a product word. productWords cuts the product
 * name with the same words, so its pieces compare equal to the spans wordsToCheck cuts from a
 * line.
 */
#include "spelling/SpellingWords.h"

namespace deckwright::SpellingWords {
namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

bool isWordCharacter(QChar c)
{
    // Marks count so that a combining accent stays inside its word instead of splitting it.
    return c.isLetterOrNumber() || c.isMark();
}

// A run of text without blanks that is an address as a whole: "https://…", "www.…", "name@host".
bool isAddress(QStringView chunk)
{
    // An @ counts only with something on both sides: "a@b" is an address, "@home" and "cooks@" are
    // not.
    const qsizetype at = chunk.indexOf(u'@');
    return chunk.contains(u"://") || chunk.startsWith(u"www.", Qt::CaseInsensitive) ||
           chunk.startsWith(u"http", Qt::CaseInsensitive) || (at > 0 && at + 1 < chunk.size());
}

bool hasDigit(QStringView word)
{
    for (const QChar c : word) {
        if (c.isDigit()) {
            return true;
        }
    }
    return false;
}

bool inCapitals(QStringView word)
{
    // The plural of an acronym: "KPIs", "COGs".
    if (word.size() > 2 && word.back() == u's') {
        word.chop(1);
    }
    int letters = 0;
    for (const QChar c : word) {
        if (c.isLetter()) {
            if (!c.isUpper()) {
                return false;
            }
            ++letters;
        }
    }
    // Two capitals at least, so "I" and "A" are still checked as words.
    return letters > 1;
}

bool isProductWord(QStringView word, const QStringList& productWords)
{
    for (const QString& product : productWords) {
        if (word == product) {
            return true;
        }
        // "Kettle's", "Kettle’s"
        if (word.size() == product.size() + 2 && word.startsWith(product) &&
            isApostrophe(word[product.size()]) && word.back() == u's') {
            return true;
        }
    }
    return false;
}

} // namespace

QList<WordSpan> words(const QString& line)
{
    QList<WordSpan> result;
    const int size = int(line.size());
    int i = 0;
    while (i < size) {
        if (!isWordCharacter(line[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < size) {
            if (isWordCharacter(line[i])) {
                ++i;
            } else if (isApostrophe(line[i]) && i + 1 < size && isWordCharacter(line[i + 1])) {
                i += 2;
            } else {
                break;
            }
        }
        result.append({start, i - start});
    }
    return result;
}

QList<WordSpan> wordsToCheck(const QString& line, const QStringList& productWords)
{
    QList<WordSpan> result;
    const QList<WordSpan> all = words(line);
    // Addresses are found by the run of text without blanks they stand in.
    int chunkStart = -1;
    int chunkEnd = -1;
    bool chunkIsAddress = false;
    for (const WordSpan& word : all) {
        if (word.start >= chunkEnd) {
            chunkStart = word.start;
            while (chunkStart > 0 && !line[chunkStart - 1].isSpace()) {
                --chunkStart;
            }
            chunkEnd = word.start;
            while (chunkEnd < line.size() && !line[chunkEnd].isSpace()) {
                ++chunkEnd;
            }
            // Quotes and brackets around an address do not hide it.
            QStringView chunk = QStringView(line).mid(chunkStart, chunkEnd - chunkStart);
            while (!chunk.isEmpty() && !isWordCharacter(chunk.front())) {
                chunk = chunk.mid(1);
            }
            chunkIsAddress = isAddress(chunk);
        }
        const QStringView text = QStringView(line).mid(word.start, word.length);
        if (chunkIsAddress || hasDigit(text) || inCapitals(text) || isProductWord(text, productWords)) {
            continue;
        }
        result.append(word);
    }
    return result;
}

QStringList productWords(const QString& productName)
{
    // Example: "Orbit Kettle" gives "Orbit" and "Kettle".
    QStringList result;
    for (const WordSpan& word : words(productName)) {
        result.append(productName.mid(word.start, word.length));
    }
    return result;
}

} // namespace deckwright::SpellingWords
