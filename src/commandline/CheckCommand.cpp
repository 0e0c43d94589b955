#include "commandline/CheckCommand.h"

#include "commandline/CheckSpellingCommand.h"
#include "commandline/Commands.h"
#include "commandline/ExportDeckCommand.h"
#include "generator/ObjectModel.h"
#include "generator/TemplateChoice.h"
#include "generator/pptx/DeckReview.h"
#include "generator/pptx/PackageRules.h"
#include "generator/pptx/PptxAutomation.h"
#include "plan/PlanSections.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <future>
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

void planFindings(const Plan& plan, std::vector<Finding>& findings)
{
    for (const PlanSection& section : PlanSections::all()) {
        const auto statement = plan.statements.find(section.key);
        if (statement == plan.statements.end() || statement->second == section.guidanceText) {
            findings.push_back({section.slide, QStringLiteral("still holds its guidance text: write your "
                                                              "statement in its place")});
        } else if (statement->second.isEmpty()) {
            findings.push_back(
                {section.slide, QStringLiteral("is stored empty, so the slide keeps the "
                                               "template's text: write a statement, or leave the "
                                               "slide out when you present")});
        }
    }
}

} // namespace

int run(const SettingsStore& store, const Request& request, const SpellingSetup& spelling,
        QTextStream& report, QTextStream& err)
{
    const std::optional<Plan> plan = Commands::readPlan(store, request.planFile, err);
    if (!plan) {
        err.flush();
        return kExitUnreadable;
    }
    // The check reads the deck the program writes itself; a template only an office could fill
    // would need one started, which a check never does.
    QString templatePath = request.templateFile;
    if (templatePath.isEmpty()) {
        try {
            templatePath =
                TemplateChoice::current(request.programFolder, QProcessEnvironment::systemEnvironment())
                    .fileToCopy();
        } catch (const std::exception& error) {
            err << "deckwright: " << QString::fromUtf8(error.what()) << '\n';
            err.flush();
            return kExitUnreadable;
        }
    }
    QString why;
    if (!PptxAutomation::canFill(templatePath, &why)) {
        err << "deckwright: " << templatePath << ": " << why
            << "; --check reads only templates Deckwright fills without an office\n";
        err.flush();
        return kExitUnreadable;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        err << "deckwright: no temporary folder could be made: " << folder.errorString() << '\n';
        err.flush();
        return kExitUnreadable;
    }
    // Loading the dictionary takes longer than writing the deck; it is done on a thread of its own
    // meanwhile, as the window does. It touches nothing the deck writer uses.
    QString problem;
    auto misspelt = std::async(std::launch::async, [&plan, &spelling, &problem] {
        return CheckSpellingCommand::misspeltWords(*plan, spelling, problem);
    });
    ExportDeckCommand::Request deckRequest;
    deckRequest.deck = folder.filePath(QStringLiteral("deck.pptx"));
    deckRequest.planFile = request.planFile;
    deckRequest.programFolder = request.programFolder;
    deckRequest.templateFile = templatePath;
    QString progress;
    QTextStream quiet(&progress);
    if (ExportDeckCommand::run(store, deckRequest, quiet) != 0) {
        quiet.flush();
        err << progress;
        err.flush();
        return kExitUnreadable;
    }

    std::vector<Finding> findings;
    planFindings(*plan, findings);
    if (const auto words = misspelt.get()) {
        for (const CheckSpellingCommand::SlideWords& slide : *words) {
            findings.push_back(
                {slide.slide,
                 QStringLiteral("%1 %2 not in the dictionary: correct %3, or add %3 to your words")
                     .arg(slide.words.join(QStringLiteral(", ")),
                          slide.words.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                          slide.words.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))});
        }
    }
    if (!problem.isEmpty()) {
        err << "deckwright: " << problem << '\n';
    }
    try {
        for (const pptx::DeckFinding& found : pptx::reviewDeck(deckRequest.deck)) {
            findings.push_back({found.slide, found.what});
        }
    } catch (const om::AutomationError& error) {
        err << "deckwright: the deck could not be read back: " << QString::fromUtf8(error.what()) << '\n';
        err.flush();
        return kExitUnreadable;
    }
    for (const QString& fault : pptx::packageRuleFaults(deckRequest.deck)) {
        findings.push_back({0, QStringLiteral("the deck breaks a package rule that presentation programs "
                                              "enforce (%1)")
                                   .arg(fault)});
    }

    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.slide < b.slide; });
    std::vector<int> slides;
    for (const Finding& finding : findings) {
        if (finding.slide == 0) {
            report << "Template: " << finding.what << '\n';
            continue;
        }
        report << "Slide " << finding.slide;
        if (const QString caption = captionOf(finding.slide); !caption.isEmpty()) {
            report << " (" << caption << ')';
        }
        report << ": " << finding.what << '\n';
        if (slides.empty() || slides.back() != finding.slide) {
            slides.push_back(finding.slide);
        }
    }
    const qsizetype count = qsizetype(findings.size());
    if (count == 0) {
        report << "Check: nothing found; the deck is ready to send.\n";
    } else {
        report << "Check: " << count << (count == 1 ? " finding" : " findings");
        if (!slides.empty()) {
            report << " on " << slides.size() << (slides.size() == 1 ? " slide" : " slides");
        }
        report << ".\n";
    }
    report.flush();
    err.flush();
    return count == 0 ? kExitNothingFound : kExitFindings;
}

} // namespace deckwright::CheckCommand
