/*
 * Finds a Hunspell dictionary for the user's locale, loads the Hunspell library at run time and
 * judges words with it, together with a personal word list. SpellingSetup::forUser gathers the
 * language, folders and list path; SpellChecker::open picks and opens the dictionary and reads the
 * list, throwing SpellingError when a step fails. isCorrect looks first in the accepted words (the
 * personal list and words ignored this session), then in a cache of earlier answers, and only then
 * asks Hunspell. ignore and addToPersonalList add to the accepted words; the latter also appends
 * to the list file.
 */
#include "spelling/SpellChecker.h"

#include "shell/FileDescriptor.h"
#include "shell/PrivatePaths.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <hunspell.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright {
namespace {

// Hunspell's C functions, from the library the build was made against.
struct HunspellFunctions
{
    // Each pointer stays null when its symbol cannot be found.
    decltype(&Hunspell_create) create = nullptr;
    decltype(&Hunspell_destroy) destroy = nullptr;
    decltype(&Hunspell_get_dic_encoding) encoding = nullptr;
    decltype(&Hunspell_spell) spell = nullptr;
    decltype(&Hunspell_suggest) suggest = nullptr;
    decltype(&Hunspell_free_list) freeList = nullptr;
    // Why they could not be had; empty when they were.
    QString problem;
};

// Resolved once, on the first call, and kept in a static; the library handle is never closed, so
// the pointers stay valid for the program's life.
const HunspellFunctions& hunspell()
{
    static const HunspellFunctions functions = [] {
        HunspellFunctions found;
        // RTLD_NOW resolves every symbol while loading, so an incomplete library fails here rather
        // than at the first word checked.
        void* library = ::dlopen(DECKWRIGHT_HUNSPELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            found.problem = QStringLiteral("the spelling library cannot be loaded: %1")
                                .arg(QString::fromLocal8Bit(::dlerror()));
            return found;
        }
        // Casts dlsym's result to the field's own pointer type; a later missing name overwrites
        // problem, so only the last one missing is reported.
        const auto take = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function) {
                found.problem = QStringLiteral("the spelling library %1 lacks %2")
                                    .arg(QLatin1String(DECKWRIGHT_HUNSPELL_LIBRARY), QLatin1String(name));
            }
        };
        take(found.create, "Hunspell_create");
        take(found.destroy, "Hunspell_destroy");
        take(found.encoding, "Hunspell_get_dic_encoding");
        take(found.spell, "Hunspell_spell");
        take(found.suggest, "Hunspell_suggest");
        take(found.freeList, "Hunspell_free_list");
        return found;
    }();
    return functions;
}

// The fallback name, tried after every name derived from the language.
const QString kEnglishUs = QStringLiteral("en_US");

// Enough for every word of a long plan; beyond it the answers are asked again.
constexpr qsizetype kMostRemembered = 200000;

QString typewriterApostrophes(QString word)
{
    // "don’t" becomes "don't", the form many dictionaries list.
    return word.replace(u'\u2019', u'\'');
}

bool hasDictionary(const QString& folder, const QString& name)
{
    // Hunspell needs both files, so a name with only one of them is passed over.
    const QString base = folder + QLatin1Char('/') + name;
    return QFileInfo::exists(base + QStringLiteral(".aff")) &&
           QFileInfo::exists(base + QStringLiteral(".dic"));
}

} // namespace

SpellingSetup SpellingSetup::forUser(const QString& storeFile, const QProcessEnvironment& environment)
{
    SpellingSetup setup;
    // The order in which the C library picks the language of messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        setup.language = environment.value(QString::fromLatin1(name));
        if (!setup.language.isEmpty()) {
            break;
        }
    }
    setup.dictionaryFolders = {QStringLiteral("/usr/share/hunspell"),
                               QStringLiteral("/usr/share/myspell/dicts")};
    // The list sits in the folder of the settings store file.
    setup.personalWordList = QFileInfo(storeFile).dir().filePath(QStringLiteral("personal-words.txt"));
    return setup;
}

std::optional<Dictionary> findDictionary(const QString& language, const QStringList& folders)
{
    // "de_AT.UTF-8@euro": language de, country AT.
    const QString locale = language.section(u'.', 0, 0).section(u'@', 0, 0);
    // Names are tried in this order: the full locale, the bare language code, each code_*.aff
    // found in each folder in name order, then en_US; for each name the folders go in order and
    // the first complete pair wins. With "de_AT.UTF-8@euro" and only de_DE installed, de_AT and de
    // fail and de_DE is taken.
    const QString code = locale.section(u'_', 0, 0);
    QStringList names;
    // "C", "POSIX" and "C.UTF-8" (cut to "C") go straight to en_US.
    if (!code.isEmpty() && locale != u"C" && locale != u"POSIX") {
        names << locale << code;
        for (const QString& folder : folders) {
            for (const QString& affix :
                 QDir(folder).entryList({code + QStringLiteral("_*.aff")}, QDir::Files, QDir::Name)) {
                // chopped(4) drops ".aff", leaving the dictionary name.
                names << affix.chopped(4);
            }
        }
    }
    names << kEnglishUs;
    for (const QString& name : names) {
        for (const QString& folder : folders) {
            if (hasDictionary(folder, name)) {
                const QString base = folder + QLatin1Char('/') + name;
                return Dictionary{name, base + QStringLiteral(".aff"), base + QStringLiteral(".dic")};
            }
        }
    }
    return std::nullopt;
}

QString documentLanguage(const SpellingSetup& setup)
{
    const QString locale = setup.language.section(u'.', 0, 0).section(u'@', 0, 0);
    // Two or three lower-case letters, optionally an underscore and a two-letter country or
    // three-digit region.
    static const QRegularExpression language(QStringLiteral("^([a-z]{2,3})(?:_([A-Z]{2}|[0-9]{3}))?$"));
    const QRegularExpressionMatch match = language.match(locale);
    if (!match.hasMatch()) {
        return QStringLiteral("en-US");
    }
    // "pt_BR.UTF-8" gives "pt-BR", "es_419" gives "es-419", "de" gives "de"; anything else, empty
    // included, gave "en-US" above.
    return match.captured(2).isEmpty() ? match.captured(1)
                                       : match.captured(1) + QLatin1Char('-') + match.captured(2);
}

std::unique_ptr<SpellChecker> SpellChecker::open(const SpellingSetup& setup)
{
    // The dictionary is sought before the library is loaded, so a missing dictionary is reported
    // even when Hunspell is unavailable; on any throw the unique_ptr frees the half-built checker.
    const std::optional<Dictionary> dictionary = findDictionary(setup.language, setup.dictionaryFolders);
    if (!dictionary) {
        // For "fr_FR" the message asks for "fr_FR or English (en_US)".
        const QString wanted = setup.language.startsWith(kEnglishUs) ? QStringLiteral("English (en_US)")
                               : setup.language.isEmpty()
                                   ? QStringLiteral("English (en_US), the language when none is set,")
                                   : QStringLiteral("%1 or English (en_US)").arg(setup.language);
        throw SpellingError(QStringLiteral("no spelling dictionary for %1 was found in %2")
                                .arg(wanted, setup.dictionaryFolders.join(QStringLiteral(", "))));
    }
    std::unique_ptr<SpellChecker> checker(new SpellChecker);
    checker->m_dictionaryName = dictionary->name;
    const HunspellFunctions& functions = hunspell();
    if (!functions.problem.isEmpty()) {
        throw SpellingError(functions.problem);
    }
    // The handle is stored with Hunspell_destroy beside it, which frees it with the checker.
    checker->m_hunspell = {functions.create(QFile::encodeName(dictionary->affixFile).constData(),
                                            QFile::encodeName(dictionary->wordFile).constData()),
                           functions.destroy};
    if (!checker->m_hunspell) {
        throw SpellingError(QStringLiteral("the dictionary %1 cannot be read").arg(dictionary->affixFile));
    }
    // Every word is converted to this encoding before Hunspell sees it, so an encoding Qt cannot
    // name makes the dictionary unusable.
    const QString encoding = QString::fromLatin1(functions.encoding(checker->m_hunspell.get()));
    const std::optional<QStringConverter::Encoding> known =
        QStringConverter::encodingForName(encoding.toLatin1());
    if (!known) {
        throw SpellingError(
            QStringLiteral("the spelling dictionary %1 is written in %2, which cannot be read")
                .arg(dictionary->affixFile, encoding));
    }
    checker->m_encoding = *known;
    checker->m_personalList = setup.personalWordList;
    // A list that cannot be read does not fail open; the reason is kept in m_personalListProblem.
    checker->readPersonalList();
    return checker;
}

SpellChecker::~SpellChecker() = default;

void SpellChecker::readPersonalList()
{
    if (m_personalList.isEmpty()) {
        return;
    }
    // When the path is refused as unsafe the list is skipped and the reason kept.
    try {
        makePrivateFileIfPresent(m_personalList);
    } catch (const UnsafePathError& error) {
        m_personalListProblem = QString::fromUtf8(error.what());
        return;
    }
    FileDescriptor fd(
        ::open(QFile::encodeName(m_personalList).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // A list that does not exist yet is no problem: it simply holds no words.
        if (errno != ENOENT) {
            m_personalListProblem = QStringLiteral("%1: %2").arg(m_personalList, systemError(errno));
        }
        return;
    }
    QFile file;
    // QFile reads through the descriptor, which FileDescriptor still owns and closes.
    if (!file.open(fd.get(), QIODevice::ReadOnly)) {
        m_personalListProblem = QStringLiteral("%1: %2").arg(m_personalList, file.errorString());
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        // One word per line; trimming also drops the carriage return of CRLF files, and blank
        // lines are skipped.
        const QString word = line.trimmed();
        if (!word.isEmpty()) {
            m_accepted.insert(word);
        }
    }
}

void SpellChecker::setProductName(const QString& productName)
{
    // misspellings hands these words to SpellingWords::wordsToCheck with every line.
    m_productWords = SpellingWords::productWords(productName);
}

QList<WordSpan> SpellChecker::misspellings(const QString& line) const
{
    QList<WordSpan> result;
    // The spans index into line, so a caller can mark each wrong word where it stands.
    for (const WordSpan& word : SpellingWords::wordsToCheck(line, m_productWords)) {
        if (!isCorrect(line.mid(word.start, word.length))) {
            result.append(word);
        }
    }
    return result;
}

bool SpellChecker::isCorrect(const QString& word) const
{
    // Accepted words win before the cache and are never cached themselves.
    if (m_accepted.contains(word)) {
        return true;
    }
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd()) {
        return *known;
    }
    // Not every dictionary reads the typographic apostrophe as its own.
    const bool correct =
        dictionaryKnows(word) || (word.contains(u'\u2019') && dictionaryKnows(typewriterApostrophes(word)));
    if (m_known.size() >= kMostRemembered) {
        // The whole cache is dropped at once; later words are asked of Hunspell again.
        m_known.clear();
    }
    m_known.insert(word, correct);
    return correct;
}

bool SpellChecker::dictionaryKnows(const QString& word) const
{
    QStringEncoder encoder(m_encoding);
    // A fresh encoder per word, so an error from an earlier word cannot carry over.
    const QByteArray encoded = encoder.encode(word);
    // A word in letters the dictionary has none of is not one it can judge.
    if (encoder.hasError()) {
        // A Greek word against an ISO-8859-1 dictionary cannot be encoded and is therefore not
        // flagged.
        return true;
    }
    return hunspell().spell(m_hunspell.get(), encoded.constData()) != 0;
}

QStringList SpellChecker::suggestions(const QString& word, int most) const
{
    QStringEncoder encoder(m_encoding);
    QStringDecoder decoder(m_encoding);
    const bool typographic = word.contains(u'\u2019');
    // Hunspell is asked with typewriter apostrophes; each suggestion gets the typographic one back
    // so it matches the word's own style.
    const QByteArray encoded = encoder.encode(typographic ? typewriterApostrophes(word) : word);
    QStringList result;
    char** suggested = nullptr;
    const int count = hunspell().suggest(m_hunspell.get(), &suggested, encoded.constData());
    for (int i = 0; i < count; ++i) {
        QString text = decoder.decode(QByteArray(suggested[i]));
        if (typographic) {
            text.replace(u'\'', u'\u2019');
        }
        // Hunspell may return suggestions that coincide after the apostrophe swap; each text is
        // kept once.
        if (!result.contains(text)) {
            result.append(text);
        }
        // Stops once most distinct suggestions are kept; a most of zero or less never matches, so
        // every suggestion is returned.
        if (result.size() == most) {
            break;
        }
    }
    if (suggested) {
        // Freed with the count Hunspell gave, only when it handed back a list.
        hunspell().freeList(m_hunspell.get(), &suggested, count);
    }
    return result;
}

void SpellChecker::ignore(const QString& word)
{
    // Accepted for this session only; nothing is written.
    m_accepted.insert(word);
}

QString SpellChecker::addToPersonalList(const QString& word)
{
    // The word counts as correct at once, even when writing it fails; the function returns an
    // empty string on success and the reason otherwise.
    m_accepted.insert(word);
    if (m_personalList.isEmpty()) {
        return QStringLiteral("there is no personal word list");
    }
    try {
        makePrivateFileIfPresent(m_personalList);
    } catch (const UnsafePathError& error) {
        return QString::fromUtf8(error.what());
    }
    FileDescriptor fd(::open(QFile::encodeName(m_personalList).constData(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return QStringLiteral("%1: %2").arg(m_personalList, systemError(errno));
    }
    const QByteArray line = word.toUtf8() + '\n';
    // A short write counts as a failure, and close is checked too, so a word counts as kept only
    // when both succeed.
    if (::write(fd.get(), line.constData(), size_t(line.size())) != line.size() || fd.close() != 0) {
        return QStringLiteral("%1: %2").arg(m_personalList, systemError(errno));
    }
    return {};
}

} // namespace deckwright
