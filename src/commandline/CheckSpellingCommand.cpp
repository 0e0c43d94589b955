#include "commandline/CheckSpellingCommand.h"

#include "commandline/Commands.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace deckwright::CheckSpellingCommand {
namespace {

constexpr int kSlides = PlanSections::kFirstSectionSlide + PlanSections::kSectionCount - 1;

// The distinct misspelt words of `text`; in a text of several lines each with the first line it
// stands in (from 1).
QStringList misspelt(const SpellChecker& checker, const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList words;
    QStringList found;
    const QStringList lines = text.split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const WordSpan& span : checker.misspellings(lines[i])) {
            const QString word = lines[i].mid(span.start, span.length);
            if (!words.contains(word)) {
                words.append(word);
                found.append(lines.size() > 1 ? QStringLiteral("%1 (line %2)").arg(word).arg(i + 1) : word);
            }
        }
    }
    return found;
}

} // namespace

int list(const Plan& plan, const SpellingSetup& setup, QTextStream& err)
{
    std::unique_ptr<SpellChecker> checker;
    try {
        checker = SpellChecker::open(setup);
    } catch (const SpellingError& error) {
        err << "deckwright: " << QString::fromUtf8(error.what()) << "; spelling is not checked\n";
        err.flush();
        return -1;
    }
    if (!checker->personalListProblem().isEmpty()) {
        err << "deckwright: the personal word list was not read: " << checker->personalListProblem() << '\n';
    }
    checker->setProductName(plan.productName.value_or(QString()));
    const QString head = QStringLiteral("Spelling (%1)").arg(checker->dictionaryName());
    int count = 0;
    int slides = 0;
    const auto report = [&](int slide, const QString& what, const QStringList& words) {
        if (!words.isEmpty()) {
            err << head << ", slide " << slide << " of " << kSlides << ", " << what << ": "
                << words.join(QStringLiteral(", ")) << '\n';
            count += int(words.size());
            ++slides;
        }
    };
    // The product name is the user's own word; the title beside it is prose.
    report(1, QStringLiteral("plan title"), misspelt(*checker, plan.planTitle.value_or(QString())));
    auto sections = PlanSections::all();
    std::sort(sections.begin(), sections.end(),
              [](const PlanSection& a, const PlanSection& b) { return a.slide < b.slide; });
    for (const PlanSection& section : sections) {
        const auto statement = plan.statements.find(section.key);
        if (statement != plan.statements.end()) {
            report(section.slide, section.caption, misspelt(*checker, statement->second));
        }
    }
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
    return list(*plan, setup, err) == 0 ? 0 : Commands::kExitFailure;
}

} // namespace deckwright::CheckSpellingCommand
