// Decks written from the command line without an office, checked part by part against the
// Office Open XML schemas (../shared/ooxml-schemas, with xmllint) and against the package rules a
// strict presentation program enforces. One row per deck: a new kind of content (tables, notes,
// audiences, charts) gets a row with a plan that holds it. Rows that break a written deck on purpose
// prove that both checks see the fault.

#include "commandline/ExportDeckCommand.h"
#include "generator/pptx/PackageRules.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "support/Files.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <pugixml.hpp>

using namespace deckwright;
using deckwright::test::readFile;

namespace {

// Every section filled: points, sub-points with and without spaces before the dash, an empty
// point, a U+2019 and XML's own characters, a statement long enough to be shrunk, a section
// stored empty and one still holding its guidance.
QByteArray fullestPlan()
{
    QByteArray plan = "# Deckwright plan\n\nProduct name: Orbit Kettle & Co <1>\n\n"
                      "Plan title: Launch \"2027\"\n\n";
    const auto& sections = PlanSections::all();
    for (int section = 0; section < PlanSections::kSectionCount; ++section) {
        plan += "## " + sections[section].caption.toUtf8() + '\n';
        if (section == 10) {
            for (int line = 0; line < 30; ++line) {
                plan +=
                    "Line " + QByteArray::number(line) + " of a statement that runs long enough to wrap\n";
            }
        } else if (section == 12) {
            plan += sections[section].guidanceText.toUtf8().replace("\r\n", "\n") + '\n';
        } else if (section != 11) {
            plan += "Market grew 18% last year\n- Brewline\xE2\x80\x99s kettle is slow\n  - spaced <a&b>\n\n"
                    "Tab\tinside\n";
        }
        plan += '\n';
    }
    return plan;
}

struct Change
{
    QString part;    // empty: the zip's own bytes
    QByteArray from; // in a part, a regular expression
    QByteArray to;
};

// The deck with one text replaced, in a part or in the zip's own bytes.
bool applyChange(const QString& deck, const Change& change)
{
    if (!change.part.isEmpty()) {
        return test::replaceInPart(deck, change.part, QString::fromUtf8(change.from),
                                   QString::fromUtf8(change.to));
    }
    QByteArray bytes = readFile(deck);
    const QByteArray before = bytes;
    QFile file(deck);
    return bytes.replace(change.from, change.to) != before && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// Markup compatibility resolved as a reader that knows only the standard's namespaces would:
// each mc:AlternateContent becomes its mc:Fallback. And a bullet size written as an integer
// (val="45000", what presentation programs write and the first edition allows) becomes the
// percentage the later edition's pattern asks for; the editions disagree there.
QByteArray asTheStandardReadsIt(const QByteArray& xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_full)) {
        return xml;
    }
    std::vector<pugi::xml_node> alternates;
    std::vector<pugi::xml_node> bulletSizes;
    for (pugi::xpath_node found : document.select_nodes("//*")) {
        const pugi::xml_node node = found.node();
        const char* colon = std::strchr(node.name(), ':');
        const char* local = colon ? colon + 1 : node.name();
        if (std::strcmp(local, "AlternateContent") == 0) {
            alternates.push_back(node);
        } else if (std::strcmp(local, "buSzPct") == 0) {
            bulletSizes.push_back(node);
        }
    }
    for (pugi::xml_node size : bulletSizes) {
        const QString value = QString::fromUtf8(size.attribute("val").value());
        if (!value.isEmpty() && !value.endsWith(QLatin1Char('%'))) {
            size.attribute("val").set_value(
                QString::number(value.toInt() / 1000).append('%').toUtf8().constData());
        }
    }
    for (auto it = alternates.rbegin(); it != alternates.rend(); ++it) {
        pugi::xml_node fallback;
        for (pugi::xml_node child : it->children()) {
            if (std::strstr(child.name(), "Fallback")) {
                fallback = child;
            }
        }
        for (pugi::xml_node child : fallback.children()) {
            it->parent().insert_copy_before(child, *it);
        }
        it->parent().remove_child(*it);
    }
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// What the schemas say of every XML part of the deck: one line per error, naming the part.
QStringList schemaErrors(const QString& deck, const QString& folder)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-qq"), QStringLiteral("-o"), deck, QStringLiteral("-d"), folder});
    unzip.waitForFinished(60000);
    QStringList parts;
    QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        if (path.endsWith(QStringLiteral(".xml")) || path.endsWith(QStringLiteral(".rels"))) {
            const QByteArray resolved = asTheStandardReadsIt(readFile(path));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(resolved);
            }
            parts.append(path);
        }
    }
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                              qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                                  QStringLiteral("/../shared/ooxml-schemas/all.xsd")} +
                      parts);
    xmllint.waitForFinished(300000);
    QStringList errors;
    for (const QString& line : QString::fromUtf8(xmllint.readAllStandardError()).split(QLatin1Char('\n'))) {
        // The two web imports of Dublin Core are skipped, as expected; "validates" is a pass.
        if (!line.isEmpty() && !line.contains(QStringLiteral("Skipping import")) &&
            !line.endsWith(QStringLiteral(" validates"))) {
            errors.append(QString(line).remove(folder + QLatin1Char('/')));
        }
    }
    return errors;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestDeckValidity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                               QStringLiteral("/../shared/ooxml-schemas/all.xsd")),
                 "the Office Open XML schemas are not beside the project");
    }

    void decksKeepSchemasAndPackageRules_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("fault");
        const QString ours = QStringLiteral("marketing_plan.pptx");
        const QString light = QStringLiteral("marketing_plan_light.pptx");
        QTest::newRow("default template, fullest plan") << ours << fullestPlan() << Change{} << QString();
        QTest::newRow("light template, fullest plan") << light << fullestPlan() << Change{} << QString();
        // Tables: points before, between and after, stacked tables, an escaped pipe, XML's own
        // characters, a row wider and one shorter than the header, an empty header, a control
        // character, and one table too long for its slide.
        QByteArray tables = "Plan title: Tables\n\n## Pricing\nCompare <&>\n| Plan | Seats | Price |\n"
                            "|:---|:---:|---:|\n| Basic \\| Solo | 1 | 9.00 |\n| Team | 5 | 39.00 | extra |\n"
                            "| Firm |\nBetween\n| | |\n|-|-|\n|\x01a|b\tc|\nAfter\n\n"
                            "## Packaging and Fulfillment\n| Part | Cost |\n|---|---:|\n";
        for (int row = 0; row < 120; ++row) {
            tables += "| Part " + QByteArray::number(row) + " | " + QByteArray::number(row) + ".50 |\n";
        }
        QTest::newRow("default template, tables") << ours << tables << Change{} << QString();
        QTest::newRow("light template, tables") << light << tables << Change{} << QString();
        // Notes on two slides (XML's own characters, a control character, an empty line) and two
        // audiences, one named with characters XML escapes: notes slides, an added notes master
        // with its theme, custom shows.
        const QByteArray notes =
            "Audience Board & <Co>: Market Summary, Pricing\n"
            "Audience Sales: Pricing, Distribution, Schedule\n\n"
            "## Pricing\n- 79 EUR\n\n### Notes\nSay <the> price & \x07last.\n\nThen stop.\n\n"
            "## Schedule\n### Notes\nDates are firm.\n";
        QTest::newRow("default template, notes and audiences") << ours << notes << Change{} << QString();
        QTest::newRow("light template, notes and audiences") << light << notes << Change{} << QString();
        // Every kind of chart and a timeline of more than eight rows, titles with XML's own
        // characters, numbers as people write them, a chart and notes on one slide, and a chart
        // line that cannot be followed (its table stays a table).
        QByteArray charts =
            "Audience Board: Pricing, Schedule\n\n"
            "## Market Summary\nShare by brand\n| Brand | Share |\n|---|---:|\n| Orbit <1> | 40% |\n"
            "| Brewline & Co | 35 % |\n| Others | 25% |\nChart: pie | Share <&> of \"2026\"\n\n"
            "## Competition\n| Quarter | Units | Revenue |\n|---|---:|---:|\n| Q1 | 1,200 | $3.5 |\n"
            "| Q2 | 1,800 | $4.25 |\nChart: column | Growth\n\n"
            "## Positioning\n| Month | Visits |\n|---|---|\n| Jan | 10 |\n| Feb | -2 |\nChart: line\n\n"
            "## Pricing\n| Plan | Price |\n|---|---|\n| Basic | 9 |\n| Team | 39 |\nChart: bar\n"
            "### Notes\nPoint at the bars.\n\n"
            "## Distribution\n| Channel | Share |\n|---|---|\n| Retail | n/a |\nChart: pie\n\n"
            "## Schedule\n| When | What |\n|---|---|\n";
        for (int row = 1; row <= 10; ++row) {
            charts += "| Month " + QByteArray::number(row) + " | Step <" + QByteArray::number(row) + "> |\n";
        }
        charts += "Chart: timeline | Road & plan\n";
        QTest::newRow("default template, charts and a timeline") << ours << charts << Change{} << QString();
        QTest::newRow("light template, charts and a timeline") << light << charts << Change{} << QString();
        QTest::newRow("nothing but the title")
            << ours << QByteArray("Plan title: Only\n\n## Pricing\n") << Change{} << QString();

        // Broken on purpose: each must be reported.
        const QString slide = QStringLiteral("ppt/slides/slide3.xml");
        QTest::newRow("broken: a:pPr children swapped")
            << ours << fullestPlan() << Change{slide, "(<a:buClr>.*?</a:buClr>)(<a:buFont[^>]*>)", "\\2\\1"}
            << QStringLiteral("slide3.xml");
        QTest::newRow("broken: unknown attribute on a:rPr")
            << ours << fullestPlan() << Change{slide, "<a:rPr ", "<a:rPr shine=\"1\" "}
            << QStringLiteral("shine");
        QTest::newRow("broken: a zip entry twice")
            << ours << fullestPlan() << Change{QString(), "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"}
            << QStringLiteral("ppt/slides/slide3.xml: the zip holds this entry twice");
        QTest::newRow("broken: part without content type")
            << ours << fullestPlan()
            << Change{QStringLiteral("[Content_Types].xml"), "Extension=\"rels\"(.*)slides/_rels/slide3",
                      "Extension=\"relz\"\\1slides/_rels/slide33"}
            << QStringLiteral("ppt/slides/_rels/slide3.xml.rels: has no content type");
        QTest::newRow("broken: slide typed as plain XML")
            << ours << fullestPlan()
            << Change{QStringLiteral("[Content_Types].xml"), "/ppt/slides/slide3.xml",
                      "/ppt/slides/slide99.xml"}
            << QStringLiteral(
                   "ppt/slides/slide3.xml: is reached as a slide but its content type is application/xml");
        QTest::newRow("broken: relationship to a missing part")
            << ours << fullestPlan()
            << Change{QStringLiteral("ppt/_rels/presentation.xml.rels"), "slides/slide3.xml",
                      "slides/slide33.xml"}
            << QStringLiteral("points at slides/slide33.xml, which is not in the package");
        QTest::newRow("broken: r:id without its relationship")
            << ours << fullestPlan() << Change{QStringLiteral("ppt/presentation.xml"), "r:id=\"", "r:id=\"x"}
            << QStringLiteral("which the part does not have");
        QTest::newRow("broken: shape id twice")
            << ours << fullestPlan() << Change{slide, "id=\"\\d+\" name=\"Title\"", "id=\"1\" name=\"Title\""}
            << QStringLiteral("ppt/slides/slide3.xml: shape id 1 is used more than once");
    }

    void decksKeepSchemasAndPackageRules()
    {
        QFETCH(QString, templateName);
        QFETCH(QByteArray, plan);
        QFETCH(Change, change);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        QFile planFile(folder.filePath(QStringLiteral("plan.md")));
        QVERIFY(planFile.open(QIODevice::WriteOnly) && planFile.write(plan) == plan.size());
        planFile.close();
        ExportDeckCommand::Request request;
        request.deck = folder.filePath(QStringLiteral("deck.pptx"));
        request.planFile = planFile.fileName();
        request.programFolder = qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR");
        request.templateFile = request.programFolder + QLatin1Char('/') + templateName;
        SettingsStore store(folder.filePath(QStringLiteral("config/settings.sqlite")));
        QString messages;
        QTextStream err(&messages);
        QVERIFY2(ExportDeckCommand::run(store, request, err) == 0, qPrintable(messages));
        QVERIFY2(messages.isEmpty() || !messages.contains(QStringLiteral("LibreOffice")),
                 qPrintable(messages));
        if (!change.from.isEmpty()) {
            QVERIFY2(applyChange(request.deck, change), qPrintable(change.part));
        }

        const QStringList found = schemaErrors(request.deck, folder.filePath(QStringLiteral("parts"))) +
                                  pptx::packageRuleFaults(request.deck);
        const QString report = found.join(QLatin1Char('\n'));
        if (fault.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(report));
        } else {
            QVERIFY2(report.contains(fault), qPrintable(report));
        }
    }
};

DECKWRIGHT_GUI_TEST_MAIN(TestDeckValidity)
#include "test_deck_validity.moc"
