#include "commandline/CheckSpellingCommand.h"

#include "commandline/Commands.h"
#include "generator/StatementMarkdown.h"
#include "plan/PlanSections.h"
#include "plan/ShownText.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QSet>
#include <QTextStream>
#include <algorithm>

namespace deckwright::CheckSpellingCommand {
namespace {

constexpr int kSlides = PlanSections::kFirstSectionSlide + PlanSections::kSectionCount - 1;

// The distinct misspelt words of `text`; in a text of several lines each with the first line it
// stands in (from 1). The lines are taken one at a time and the words seen kept in a set, so a
// statement of millions of lines or tens of thousands of distinct words costs its length.
QStringList misspelt(const SpellChecker& checker, const QString& text)
{
    QSet<QString> words;
    QStringList found;
    const bool severalLines = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    qsizetype start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) {
            ++end;
        }
        const QString line = text.mid(start, end - start);
        for (const WordSpan& span : line.isEmpty() ? QList<WordSpan>() : checker.misspellings(line)) {
            const QString word = line.mid(span.start, span.length);
            if (!words.contains(word)) {
                words.insert(word);
                const QString shown = shownText(word);
                found.append(severalLines ? QStringLiteral("%1 (line %2)").arg(shown).arg(number) : shown);
            }
        }
        // CR LF, a lone CR and a lone LF each end one line.
        const bool pair = end + 1 < text.size() && text.at(end) == QLatin1Char('\r') &&
                          text.at(end + 1) == QLatin1Char('\n');
        start = end + (pair ? 2 : 1);
    }
    return found;
}

} // namespace

std::optional<std::vector<SlideWords>> misspeltWords(const Plan& plan, const SpellingSetup& setup,
                                                     QString& problem, QString* dictionary)
{
    std::unique_ptr<SpellChecker> checker;
    try {
        checker = SpellChecker::open(setup);
    } catch (const SpellingError& error) {
        problem = QString::fromUtf8(error.what());
        return std::nullopt;
    }
    if (!checker->personalListProblem().isEmpty()) {
        problem = QStringLiteral("the personal word list was not read: ") + checker->personalListProblem();
    }
    if (dictionary) {
        *dictionary = checker->dictionaryName();
    }
    return misspeltWords(plan, *checker);
}

std::vector<SlideWords> misspeltWords(const Plan& plan, SpellChecker& checker)
{
    checker.setProductName(plan.productName.value_or(QString()));
    std::vector<SlideWords> found;
    const auto add = [&](int slide, const QString& what, const QStringList& words) {
        if (!words.isEmpty()) {
            found.push_back({slide, what, words});
        }
    };
    // The product name is the user's own word; the title beside it is prose.
    add(1, QStringLiteral("plan title"), misspelt(checker, plan.planTitle.value_or(QString())));
    auto sections = PlanSections::all();
    std::sort(sections.begin(), sections.end(),
              [](const PlanSection& a, const PlanSection& b) { return a.slide < b.slide; });
    for (const PlanSection& section : sections) {
        const auto statement = plan.statements.find(section.key);
        if (statement != plan.statements.end()) {
            add(section.slide, section.caption, misspelt(checker, statement->second));
        }
    }
    return found;
}

int list(const Plan& plan, const SpellingSetup& setup, QTextStream& err)
{
    QString problem;
    QString dictionary;
    const std::optional<std::vector<SlideWords>> found = misspeltWords(plan, setup, problem, &dictionary);
    if (!found) {
        err << "deckwright: " << problem << "; spelling is not checked\n";
        err.flush();
        return -1;
    }
    if (!problem.isEmpty()) {
        err << "deckwright: " << problem << '\n';
    }
    const QString head = QStringLiteral("Spelling (%1)").arg(dictionary);
    int count = 0;
    for (const SlideWords& slide : *found) {
        err << head << ", slide " << slide.slide << " of " << kSlides << ", " << slide.what << ": "
            << slide.words.join(QStringLiteral(", ")) << '\n';
        count += int(slide.words.size());
    }
    const int slides = int(found->size());
    if (count == 0) {
        err << head << ": no misspelt words\n";
    } else {
        err << head << ": " << count << (count == 1 ? " misspelt word" : " misspelt words") << " on "
            << slides << (slides == 1 ? " slide" : " slides") << '\n';
    }
    err.flush();
    return count;
}

int run(const SettingsStore& store, const QString& planFile, const SpellingSetup& setup, QTextStream& err)
{
    const std::optional<Plan> plan = Commands::readPlan(store, planFile, err);
    if (!plan) {
        return Commands::kExitFailure;
    }
    // A check that could not be made is no clean result.
    const int misspelt = list(*plan, setup, err);
    // Markdown the slides show as typed is named, though it is no misspelling.
    for (const LessonPlan::MarkdownFinding& finding : LessonPlan::unrenderedMarkdown(*plan)) {
        err << "Markdown, slide " << finding.slide << " of " << kSlides << ", " << finding.caption
            << " (line " << finding.line << "): " << finding.what << '\n';
    }
    err.flush();
    return misspelt == 0 ? 0 : Commands::kExitFailure;
}

} // namespace deckwright::CheckSpellingCommand
