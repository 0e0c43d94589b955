#pragma once

#include "spelling/SpellingWords.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringConverter>
#include <memory>
#include <optional>
#include <stdexcept>

struct Hunhandle;

namespace deckwright {

// No dictionary could be used; what() says which were looked for and where (UTF-8).
class SpellingError : public std::runtime_error
{
public:
    explicit SpellingError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// Where a checker finds its dictionary and the user's own words.
struct SpellingSetup
{
    // As the environment names it ("de_DE.UTF-8", "C"); empty when it names none.
    QString language;
    QStringList dictionaryFolders;
    // The personal word list: one word a line, read at start, added to by "Add to Dictionary".
    QString personalWordList;

    // The user's language (LC_ALL, LC_MESSAGES, LANG, the first one set), the system's
    // dictionaries, and the word list beside the settings store `storeFile`.
    static SpellingSetup forUser(const QString& storeFile, const QProcessEnvironment& environment);
};

// A dictionary: its name ("en_US") and its two files.
struct Dictionary
{
    QString name;
    QString affixFile;
    QString wordFile;
};

// The dictionary for `language`: the same language and country, else the language alone or
// with any country, else English (US). None when not even that is in `folders`.
std::optional<Dictionary> findDictionary(const QString& language, const QStringList& folders);

// The language a plan is written in, as a BCP 47 tag for a document ("de-AT"): the user's
// language as the spelling takes it, else English (US), the spelling's own fallback. A locale
// name that is no language ("C", "POSIX", anything that is not letters) counts as none.
QString documentLanguage(const SpellingSetup& setup);

// Tells misspelt words from known ones in one language. Made on any thread, used on one.
class SpellChecker
{
public:
    // Throws SpellingError when no dictionary is found or none can be read.
    static std::unique_ptr<SpellChecker> open(const SpellingSetup& setup);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    QString dictionaryName() const { return m_dictionaryName; }
    // Why the personal word list could not be read; empty when it was, or there is none yet.
    QString personalListProblem() const { return m_personalListProblem; }

    // The product name is the user's own word, in every spelling they give it.
    void setProductName(const QString& productName);
    QList<WordSpan> misspellings(const QString& line) const;
    bool isCorrect(const QString& word) const;
    // At most `most` corrections, best first, written with the word's own kind of apostrophe.
    QStringList suggestions(const QString& word, int most = 5) const;

    // The word counts as known until the program ends.
    void ignore(const QString& word);
    // The word counts as known from now on and in later runs. Returns why it could not be
    // kept in the personal word list (it is known for this run all the same); empty when kept.
    QString addToPersonalList(const QString& word);

private:
    SpellChecker() = default;
    bool dictionaryKnows(const QString& word) const;
    void readPersonalList();

    // Hunspell's own handle, through its C functions: its library is loaded by the first checker,
    // so a command that spells nothing does not load it.
    std::unique_ptr<Hunhandle, void (*)(Hunhandle*)> m_hunspell{nullptr, nullptr};
    QString m_dictionaryName;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QString m_personalList;
    QString m_personalListProblem;
    QSet<QString> m_accepted;
    QStringList m_productWords;
    // Answers already given: a line is checked again at every keystroke in it.
    mutable QHash<QString, bool> m_known;
};

} // namespace deckwright
