#include "commandline/CheckCommand.h"

#include "commandline/CheckSpellingCommand.h"
#include "commandline/Commands.h"
#include "commandline/ExportDeckCommand.h"
#include "generator/LessonPlan.h"
#include "generator/ObjectModel.h"
#include "generator/StatementMarkdown.h"
#include "generator/TablePlacement.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/DeckReview.h"
#include "generator/pptx/PackageRules.h"
#include "generator/pptx/PptxAutomation.h"
#include "plan/Audiences.h"
#include "plan/PlanSections.h"
#include "spelling/SpellChecker.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace deckwright::CheckCommand {
namespace {

struct Finding
{
    int slide = 0; // 0: the template and the deck as a whole
    QString what;
};

QString captionOf(int slide)
{
    if (slide == 1) {
        return QStringLiteral("title slide");
    }
    for (const PlanSection& section : PlanSections::all()) {
        if (section.slide == slide) {
            return section.caption;
        }
    }
    return QString();
}

// The slides of the full deck that a deck shows, in its order: every slide, or those of one
// audience after slide 1.
std::vector<int> slidesShown(const std::optional<Audience>& audience)
{
    std::vector<int> slides{1};
    for (const PlanSection& section : PlanSections::all()) {
        if (!audience) {
            slides.push_back(section.slide);
        }
    }
    for (const QString& key : audience ? audience->sections : std::vector<QString>()) {
        for (const PlanSection& section : PlanSections::all()) {
            if (section.key == key) {
                slides.push_back(section.slide);
            }
        }
    }
    if (!audience) {
        std::sort(slides.begin(), slides.end());
    }
    return slides;
}

constexpr std::chrono::seconds kFreeDictionaryAfter{2};

struct Dictionary
{
    std::unique_ptr<SpellChecker> checker;
    QString problem;
};

Dictionary openDictionary(const SpellingSetup& spelling)
{
    Dictionary dictionary;
    try {
        dictionary.checker = SpellChecker::open(spelling);
        if (!dictionary.checker->personalListProblem().isEmpty()) {
            dictionary.problem = QStringLiteral("the personal word list was not read: ") +
                                 dictionary.checker->personalListProblem();
        }
    } catch (const SpellingError& error) {
        dictionary.problem = QString::fromUtf8(error.what());
    }
    return dictionary;
}

QString misspeltFinding(const QStringList& words)
{
    const bool one = words.size() == 1;
    return QStringLiteral("%1 %2 not in the dictionary: correct %3, or add %3 to your words")
        .arg(words.join(QStringLiteral(", ")), one ? QStringLiteral("is") : QStringLiteral("are"),
             one ? QStringLiteral("it") : QStringLiteral("them"));
}

// One check, step by step. A step that ends the check returns the exit status.
class CheckRun
{
public:
    CheckRun(const SettingsStore& store, const Request& request, QTextStream& report, QTextStream& err)
        : m_store(store), m_request(request), m_report(report), m_err(err)
    {
    }

    int run(const SpellingSetup& spelling);

private:
    std::optional<int> readPlan();
    std::optional<int> chooseTemplate();
    std::optional<int> writeDeck();
    void addPlanFindings();
    void addSpelling(const Dictionary& dictionary);
    std::optional<int> addDeckFindings();
    int print();
    int unreadable(const QString& why);

    const SettingsStore& m_store;
    const Request& m_request;
    QTextStream& m_report;
    QTextStream& m_err;
    Plan m_plan;
    std::optional<Audience> m_audience;
    QString m_template;
    QTemporaryDir m_folder;
    QString m_deck;
    std::vector<Finding> m_findings;
};

int CheckRun::run(const SpellingSetup& spelling)
{
    // Loading the dictionary takes longer than writing the deck, so it starts first, on a thread
    // of its own, as the window does. It touches nothing the deck writer uses.
    auto opening = std::async(std::launch::async, [&spelling] { return openDictionary(spelling); });
    std::optional<int> stopped = readPlan();
    if (!stopped) {
        stopped = chooseTemplate();
    }
    if (!stopped) {
        stopped = writeDeck();
    }
    if (!stopped) {
        stopped = addDeckFindings();
    }
    Dictionary dictionary = opening.get();
    if (!stopped) {
        addPlanFindings();
        addSpelling(dictionary);
    }
    // Its many small pieces take a fifth of the check to free. A run from the command line ends
    // before they would be freed, and the system takes the memory back whole; a longer-lived
    // caller gets it back a moment later. Freed here should no thread be had.
    try {
        std::thread([checker = std::move(dictionary.checker)]() mutable {
            std::this_thread::sleep_for(kFreeDictionaryAfter);
            checker.reset();
        }).detach();
    } catch (const std::system_error&) {
    }
    return stopped ? *stopped : print();
}

int CheckRun::unreadable(const QString& why)
{
    m_err << "deckwright: " << why << '\n';
    m_err.flush();
    return kExitUnreadable;
}

std::optional<int> CheckRun::readPlan()
{
    std::optional<Plan> plan = Commands::readPlan(m_store, m_request.planFile, m_err);
    if (!plan) {
        m_err.flush();
        return kExitUnreadable;
    }
    m_plan = std::move(*plan);
    if (!m_request.audience.isEmpty()) {
        const Audience* audience = Audiences::find(m_plan.audiences, m_request.audience);
        if (!audience) {
            return unreadable(Audiences::unknown(m_plan.audiences, m_request.audience));
        }
        m_audience = *audience;
    }
    return std::nullopt;
}

// The check reads the deck the program writes itself; a template only an office could fill
// would need one started, which a check never does.
std::optional<int> CheckRun::chooseTemplate()
{
    m_template = m_request.templateFile;
    if (m_template.isEmpty()) {
        try {
            m_template =
                TemplateChoice::current(m_request.programFolder, QProcessEnvironment::systemEnvironment())
                    .fileToCopy();
        } catch (const std::exception& error) {
            return unreadable(QString::fromUtf8(error.what()));
        }
    }
    QString why;
    if (!PptxAutomation::canFill(m_template, &why)) {
        return unreadable(
            QStringLiteral("%1: %2; --check reads only templates Deckwright fills without an office")
                .arg(m_template, why));
    }
    if (!m_folder.isValid()) {
        return unreadable(
            QStringLiteral("no temporary folder could be made: %1").arg(m_folder.errorString()));
    }
    return std::nullopt;
}

// Writes the full deck as --export would, into the private folder; what its layout could not
// do becomes findings. An audience's deck differs only in the slides it leaves out.
std::optional<int> CheckRun::writeDeck()
{
    m_deck = m_folder.filePath(QStringLiteral("deck.pptx"));
    ExportDeckCommand::Request deckRequest;
    deckRequest.deck = m_deck;
    deckRequest.planFile = m_request.planFile;
    deckRequest.programFolder = m_request.programFolder;
    deckRequest.templateFile = m_template;
    deckRequest.sectionOverflows = [this](const PlanSection& section) {
        m_findings.push_back(
            {section.slide, QStringLiteral("its points and tables do not fit even with %1 pt text: shorten "
                                           "them, or move a table or chart to a slide of its own")
                                .arg(int(LessonPlan::kSmallestFontSize))});
    };
    deckRequest.chartProblem = [this](const PlanSection& section, const QString& message) {
        m_findings.push_back(
            {section.slide, QStringLiteral("a chart line was not followed (%1): mend the line "
                                           "or take it out")
                                .arg(message)});
    };
    QString progress;
    QTextStream quiet(&progress);
    if (ExportDeckCommand::run(m_store, deckRequest, quiet) != 0) {
        quiet.flush();
        m_err << progress;
        m_err.flush();
        return kExitUnreadable;
    }
    return std::nullopt;
}

// What the plan itself says: sections never written over, stored empty, or holding Markdown
// that the slide shows as typed.
void CheckRun::addPlanFindings()
{
    for (const PlanSection& section : PlanSections::all()) {
        const auto statement = m_plan.statements.find(section.key);
        if (statement == m_plan.statements.end() || statement->second == section.guidanceText) {
            m_findings.push_back(
                {section.slide,
                 QStringLiteral("still holds its guidance text: write your statement in its place")});
        } else if (statement->second.isEmpty()) {
            m_findings.push_back(
                {section.slide, QStringLiteral("is stored empty, so the slide keeps the "
                                               "template's text: write a statement, or leave "
                                               "the slide out when you present")});
        }
    }
    for (const LessonPlan::MarkdownFinding& line : LessonPlan::unrenderedMarkdown(m_plan)) {
        m_findings.push_back(
            {line.slide,
             QStringLiteral("line %1 holds %2: write it as plain text").arg(line.line).arg(line.what)});
    }
}

void CheckRun::addSpelling(const Dictionary& dictionary)
{
    if (!dictionary.problem.isEmpty()) {
        m_err << "deckwright: " << dictionary.problem << '\n';
    }
    if (!dictionary.checker) {
        return;
    }
    for (const CheckSpellingCommand::SlideWords& slide :
         CheckSpellingCommand::misspeltWords(m_plan, *dictionary.checker)) {
        m_findings.push_back({slide.slide, misspeltFinding(slide.words)});
    }
}

std::optional<int> CheckRun::addDeckFindings()
{
    try {
        for (const pptx::DeckFinding& found : pptx::reviewDeck(m_deck)) {
            m_findings.push_back({found.slide, found.what});
        }
    } catch (const om::AutomationError& error) {
        return unreadable(
            QStringLiteral("the deck could not be read back: %1").arg(QString::fromUtf8(error.what())));
    }
    for (const QString& fault : pptx::packageRuleFaults(m_deck)) {
        m_findings.push_back(
            {0, QStringLiteral("the deck breaks a package rule that presentation programs enforce (%1)")
                    .arg(fault)});
    }
    return std::nullopt;
}

// One line per finding on a slide the deck shows, by its number in that deck, in deck order
// (the template's own first), then the summary.
int CheckRun::print()
{
    const std::vector<int> shown = slidesShown(m_audience);
    const auto position = [&shown](int slide) {
        return slide == 0 ? 0 : int(std::find(shown.begin(), shown.end(), slide) - shown.begin()) + 1;
    };
    std::erase_if(m_findings,
                  [&](const Finding& finding) { return position(finding.slide) > int(shown.size()); });
    std::stable_sort(m_findings.begin(), m_findings.end(), [&](const Finding& a, const Finding& b) {
        return position(a.slide) < position(b.slide);
    });
    int slides = 0;
    int last = 0;
    for (const Finding& finding : m_findings) {
        if (finding.slide == 0) {
            m_report << "Template: " << finding.what << '\n';
            continue;
        }
        m_report << "Slide " << position(finding.slide);
        if (const QString caption = captionOf(finding.slide); !caption.isEmpty()) {
            m_report << " (" << caption << ')';
        }
        m_report << ": " << finding.what << '\n';
        slides += finding.slide != last ? 1 : 0;
        last = finding.slide;
    }
    const qsizetype count = qsizetype(m_findings.size());
    if (count == 0) {
        m_report << "Check: nothing found; the deck is ready to send.\n";
    } else {
        m_report << "Check: " << count << (count == 1 ? " finding" : " findings");
        if (slides > 0) {
            m_report << " on " << slides << (slides == 1 ? " slide" : " slides");
        }
        m_report << ".\n";
    }
    m_report.flush();
    m_err.flush();
    return count == 0 ? kExitNothingFound : kExitFindings;
}

} // namespace

int run(const SettingsStore& store, const Request& request, const SpellingSetup& spelling,
        QTextStream& report, QTextStream& err)
{
    CheckRun check(store, request, report, err);
    return check.run(spelling);
}

} // namespace deckwright::CheckCommand
