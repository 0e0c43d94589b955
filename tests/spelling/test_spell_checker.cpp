/*
 * Tests SpellChecker and the language choice behind it. Each test builds a SpellingSetup for a
 * throwaway settings file in a QTemporaryDir, then either opens a checker on it or asks
 * findDictionary and documentLanguage what it yields. The word tests cut the spans returned by
 * misspellings out of the line and compare them with the expected words, and also check
 * suggestions. The language tests fake installed dictionaries as empty .aff and .dic pairs and the
 * locale as a hand-built environment. The personal list tests check where and how added words are
 * written.
 */
#include "spelling/SpellChecker.h"
#include "support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace deckwright;

class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void misspeltWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("productName");
        QTest::addColumn<QStringList>("misspelt");
        // Only real misspellings are reported, in the order they occur; a contraction like don't
        // is accepted.
        QTest::newRow("misspelt and known") << "We recieve teh data, don't we?"
                                            << "" << QStringList{"recieve", "teh"};
        // Words with digits, all-capital words and their plurals, ordinals, web addresses and mail
        // addresses are all skipped.
        QTest::newRow("digits, capitals, addresses")
            << "The X200 from NASA, KPIs, 3rd at https://exampel.com/a-b or <sales@exampel.com> and "
               "www.exampel.org"
            << "" << QStringList{};
        // The product name is accepted in its typed case, also as a possessive with either
        // apostrophe, but a lower-case kettlex is still flagged.
        QTest::newRow("product name as typed, possessive too")
            << "Kettlex’s lid, the Orbit Kettlex's, a kettlex"
            << "Orbit Kettlex" << QStringList{"kettlex"};
        // Apostrophes inside words are kept, whether curly or straight, while quote marks around a
        // word are stripped before checking.
        QTest::newRow("typographic apostrophe, quotes around words") << "don’t ‘wory’ 'it’s' recieve’"
                                                                     << "" << QStringList{"wory", "recieve"};
        // knwn is flagged on its own, so a hyphen splits words, and e.g. raises nothing.
        QTest::newRow("hyphens and dots separate words") << "well-knwn, e.g. co-operate"
                                                         << "" << QStringList{"knwn"};
        // Brackets and quotes that open or close an address do not stop it being recognised as
        // one.
        QTest::newRow("brackets and quotes before an address")
            << "see (www.exampel.org), \"www.exampel.net\" or [https://exampel.com]"
            << "" << QStringList{};
    }
    void misspeltWords()
    {
        QFETCH(QString, line);
        QFETCH(QString, productName);
        QFETCH(QStringList, misspelt);
        QTemporaryDir folder;
        SpellingSetup setup = SpellingSetup::forUser(folder.filePath("settings.sqlite"), {});
        // A locale name with a codeset suffix still selects the English dictionary.
        setup.language = QStringLiteral("en_US.UTF-8");
        const std::unique_ptr<SpellChecker> checker = SpellChecker::open(setup);
        checker->setProductName(productName);
        QStringList found;
        for (const WordSpan& word : checker->misspellings(line)) {
            // Each span is mapped back to text so the comparison reads as words.
            found.append(line.mid(word.start, word.length));
        }
        QCOMPARE(found, misspelt);
        if (!misspelt.isEmpty()) {
            // At most five suggestions are offered.
            QVERIFY(checker->suggestions(misspelt.first()).size() <= 5);
        }
        // The missing apostrophe is restored as the typographic one, and the trailing apostrophe
        // of the query is dropped.
        QCOMPARE(checker->suggestions(QStringLiteral("wouldnt’")).value(0), QStringLiteral("wouldn’t"));
    }

    void dictionaryOfTheLanguage_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("chosen");
        // The language a deck says it is written in.
        QTest::addColumn<QString>("documentTag");
        // Two dictionaries; the rows show which one a locale leads to.
        const QStringList both{"de_DE", "en_US"};
        QTest::newRow("language and country") << both << QStringList{"LANG=de_DE.UTF-8"} << "de_DE"
                                              << "de-DE";
        // With no de_AT dictionary the choice falls to de_DE, while the document tag keeps de-AT.
        QTest::newRow("another country of the language")
            << both << QStringList{"LANG=de_AT.UTF-8@euro"} << "de_DE"
            << "de-AT";
        // LC_ALL wins, so the language is en_GB; with no en_GB dictionary, the English one
        // installed, en_US, is chosen.
        QTest::newRow("LC_ALL before LC_MESSAGES before LANG")
            << both << QStringList{"LC_ALL=en_GB", "LC_MESSAGES=de_DE", "LANG=de_DE"} << "en_US"
            << "en-GB";
        QTest::newRow("LC_MESSAGES before LANG")
            << both << QStringList{"LC_MESSAGES=de_CH", "LANG=en_US"} << "de_DE"
            << "de-CH";
        // With no dictionary for the language, en_US is chosen, yet the document still says fr-FR.
        QTest::newRow("no dictionary of the language") << both << QStringList{"LANG=fr_FR.UTF-8"} << "en_US"
                                                       << "fr-FR";
        // The C locale names no language, so both the dictionary and the tag default to US
        // English.
        QTest::newRow("C locale, nothing set") << both << QStringList{"LANG=C"} << "en_US"
                                               << "en-US";
        // Without en_US installed there is nothing to fall back to, and no dictionary is chosen.
        QTest::newRow("no English either") << QStringList{"de_DE"} << QStringList{"LANG=fr_FR"} << ""
                                           << "fr-FR";
        // A value that is not a well-formed locale is treated like no language at all.
        QTest::newRow("a locale name that is no language")
            << both << QStringList{"LANG=en_US/../x"} << "en_US"
            << "en-US";
    }

    void dictionaryOfTheLanguage()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, environment);
        QFETCH(QString, chosen);
        QFETCH(QString, documentTag);
        QTemporaryDir folder;
        for (const QString& name : installed) {
            // Empty files suffice for choosing a dictionary.
            QFile(folder.filePath(name + ".aff")).open(QIODevice::WriteOnly);
            QFile(folder.filePath(name + ".dic")).open(QIODevice::WriteOnly);
        }
        QProcessEnvironment variables;
        for (const QString& variable : environment) {
            // Splits at the first '=' only, so a value may itself contain '='.
            variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
        }
        const SpellingSetup setup = SpellingSetup::forUser(folder.filePath("settings.sqlite"), variables);
        // Only the temporary folder is searched, so dictionaries installed on the machine cannot
        // change the choice.
        const std::optional<Dictionary> dictionary = findDictionary(setup.language, {folder.path()});
        QCOMPARE(dictionary ? dictionary->name : QString(), chosen);
        QCOMPARE(documentLanguage(setup), documentTag);
    }

    // The word list sits in the user's private folder; a link put in its place is not followed.
    void personalListFollowsNoLink()
    {
        QTemporaryDir folder;
        SpellingSetup setup = SpellingSetup::forUser(folder.filePath("settings.sqlite"), {});
        setup.language = QStringLiteral("en_US");
        // A link to a file that does not yet exist sits where the word list would be created.
        QFile::link(folder.filePath("elsewhere"), setup.personalWordList);
        const std::unique_ptr<SpellChecker> checker = SpellChecker::open(setup);
        // The checker still opens and reports the problem.
        QVERIFY(!checker->personalListProblem().isEmpty());
        QVERIFY(!checker->addToPersonalList(QStringLiteral("Zorbl")).isEmpty());
        // Nothing was written through the link.
        QVERIFY(!QFile::exists(folder.filePath("elsewhere")));
        // The word is accepted for this session even though it could not be saved.
        QVERIFY(checker->isCorrect(QStringLiteral("Zorbl")));
    }

    // Words a user adds are kept in a file only they can read, whatever their umask allows.
    void personalListIsPrivate()
    {
        QTemporaryDir folder;
        SpellingSetup setup = SpellingSetup::forUser(folder.filePath("settings.sqlite"), {});
        setup.language = QStringLiteral("en_US");
        const std::unique_ptr<SpellChecker> checker = SpellChecker::open(setup);
        // An empty string means the word was saved with no problem.
        QCOMPARE(checker->addToPersonalList(QStringLiteral("Zorbl")), QString());
        // Owner read and write only.
        QCOMPARE(test::modeOf(setup.personalWordList), mode_t(0600));
    }
};

QTEST_APPLESS_MAIN(TestSpellChecker)
#include "test_spell_checker.moc"
