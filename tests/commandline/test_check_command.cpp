// The check before sending: what it finds in a plan and its template, slide by slide, read from
// the deck it writes without an office.

#include "commandline/CheckCommand.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace deckwright;

namespace {

// The theme part whose major and minor fonts the font rows rewrite.
const QString kTheme = QStringLiteral("ppt/theme/theme1.xml");

// Every section written in plain, correctly spelt words, except those given.
QByteArray planWith(const std::map<int, QByteArray>& sections, const QByteArray& title = "Spring launch",
                    const QByteArray& head = {})
{
    // `head` goes right after the title line, as the audience row uses it; a blank line follows.
    QByteArray plan = "Product name: Orbit Kettle\nPlan title: " + title + "\n" + head + "\n";
    for (int section = 0; section < PlanSections::kSectionCount; ++section) {
        const PlanSection& row = PlanSections::all()[section];
        plan += "## " + row.caption.toUtf8() + '\n';
        const auto given = sections.find(section);
        // Sections are keyed by their index in PlanSections; an empty value writes the heading
        // with no body.
        plan += given == sections.end() ? QByteArray("A kettle that boils water quickly\n- and quietly\n")
                                        : given->second;
        plan += '\n';
    }
    return plan;
}

QByteArray guidanceOf(int section)
{
    // CRLF becomes LF so that the written section matches its guidance text as stored.
    return PlanSections::all()[section].guidanceText.toUtf8().replace("\r\n", "\n") + '\n';
}

QByteArray longLines(int count)
{
    QByteArray lines;
    for (int line = 0; line < count; ++line) {
        // Each line is about ninety characters: forty of them shrink the text to fit, sixty do not
        // fit at all. "Line" is spelt correctly, and the numbers are never checked because they
        // hold digits.
        lines += "Line " + QByteArray::number(line) +
                 " of a statement that runs long enough to wrap across the whole width of the slide\n";
    }
    return lines;
}

} // namespace

class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatHindersReaders_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("templateName");
        // Changes to the template: part, pattern, replacement; again for each further change.
        QTest::addColumn<QStringList>("change");
        // One pattern per line of the report, in order; the summary last.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitStatus");
        // The audience whose deck is checked; empty for the full deck.
        QTest::addColumn<QString>("audience");

        const QString ours = QStringLiteral("marketing_plan.pptx");
        QTest::newRow("clean plan, our template") << planWith({}) << ours << QStringList{}
                                                  << QStringList{"^Check: nothing found"} << 0 << QString();
        QTest::newRow("clean plan, light template")
            << planWith({}) << QStringLiteral("marketing_plan_light.pptx") << QStringList{}
            << QStringList{"^Check: nothing found"} << 0 << QString();
        // Slide numbers are section index plus two, since the title slide comes first: sections 0,
        // 2, 10, 11 and 15 give slides 2, 4, 12, 13 and 17. That makes five findings on slides
        // plus the template's font: six findings on five slides.
        QTest::newRow("long, misspelt, guidance, empty, a missing title font")
            << planWith({{0, "Our mesage to busy cooks\n"},
                         {2, guidanceOf(2)},
                         {10, longLines(40)},
                         {11, ""},
                         {15, guidanceOf(15)}})
            << ours
            << QStringList{kTheme, QStringLiteral("(<a:majorFont>\\s*<a:latin typeface=)\"[^\"]*\""),
                           QStringLiteral("\\1\"Harbour Grotesk\"")}
            << QStringList{"^Template: the font \"Harbour Grotesk\" is not on this machine and would be "
                           "drawn as "
                           "\"[^\"]+\"",
                           "^Slide 2 \\(Market Summary\\): mesage is not in the dictionary",
                           "^Slide 4 \\(Competition\\): still holds its guidance text",
                           "^Slide 12 \\(Pricing\\): the text of \"Rectangle 3\" is shrunk to [1-5]?[0-9] % "
                           "of its "
                           "size to fit \\(readable from 60 %\\)",
                           "^Slide 13 \\(Distribution\\): is stored empty, so the slide keeps the template's "
                           "text",
                           "^Slide 17 \\(Schedule\\): still holds its guidance text",
                           "^Check: 6 findings on 5 slides\\.$"}
            << 1 << QString();
        // Only Pricing is written, so every other section keeps its guidance; the first line
        // reported is for section 0. With no summary pattern, only that first line is compared.
        QTest::newRow("sections never written show their guidance")
            << QByteArray("Plan title: Spring launch\n\n## Pricing\nTen pounds\n") << ours << QStringList{}
            << QStringList{"^Slide 2 \\(Market Summary\\): still holds its guidance text"} << 1 << QString();
        QTest::newRow("no plan title: the title slide's title is empty")
            << planWith({}, "") << ours << QStringList{}
            << QStringList{"^Slide 1 \\(title slide\\): the slide's title is empty",
                           "^Check: 1 finding on 1 slide"}
            << 1 << QString();
        // The report cuts the name to its first 80 characters followed by "...".
        QTest::newRow("a font name of 500 characters, cut")
            << planWith({}) << ours
            << QStringList{kTheme, QStringLiteral("(<a:minorFont>\\s*<a:latin typeface=)\"[^\"]*\""),
                           QStringLiteral("\\1\"%1\"").arg(QString(500, QLatin1Char('W')))}
            << QStringList{"^Template: the font \"W{80}\\.\\.\\.\" is not on this machine"} << 1 << QString();
        // Points a relationship of the first layout at a part that does not exist in the package.
        QTest::newRow("a template's dangling relationship")
            << planWith({}) << ours
            << QStringList{QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                           QStringLiteral("Target=\"[^\"]*\""), QStringLiteral("Target=\"../gone.xml\"")}
            << QStringList{"^Template: the deck breaks a package rule .*gone\\.xml, which is not in the "
                           "package"}
            << 1 << QString();
        // An empty plan makes the test body write no plan file; status 2 means the command failed
        // before checking anything.
        QTest::newRow("plan file not there")
            << QByteArray() << ours << QStringList{} << QStringList{} << 2 << QString();
        // "plan.md" makes the test use the plan file itself as the template.
        QTest::newRow("template not a presentation")
            << planWith({}) << QStringLiteral("plan.md") << QStringList{} << QStringList{} << 2 << QString();
        // A picture on the first master, as a team's logo would be.
        const QString picture = QStringLiteral(
            "<p:pic><p:nvPicPr><p:cNvPr id=\"900\" name=\"Logo\"%1/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
            "<p:blipFill><a:blip r:embed=\"rIdLogo\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
            "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"360000\" cy=\"360000\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree>");
        // Four triples: the picture file itself (with an empty pattern), a content type for svg,
        // the master's relationship rIdLogo to the file, and the picture on the master.
        const auto withLogo = [&picture](const QString& description) {
            return QStringList{
                QStringLiteral("ppt/media/logo.svg"),
                QString(),
                QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>"),
                QStringLiteral("[Content_Types].xml"),
                QStringLiteral("(<Types[^>]*>)"),
                QStringLiteral("\\1<Default Extension=\"svg\" ContentType=\"image/svg+xml\"/>"),
                QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                QStringLiteral("</Relationships>"),
                QStringLiteral("<Relationship Id=\"rIdLogo\" Type=\"http://schemas.openxmlformats.org/"
                               "officeDocument/2006/relationships/image\" Target=\"../media/logo.svg\"/>"
                               "</Relationships>"),
                QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                QStringLiteral("</p:spTree>"),
                picture.arg(description)};
        };
        QTest::newRow("a template picture without alt text")
            << planWith({}) << ours << withLogo(QString())
            << QStringList{"^Template: .*the picture \"Logo\" has no description \\(alt text\\)",
                           "^Check: 1 finding\\.$"}
            << 1 << QString();
        QTest::newRow("a template picture with alt text")
            << planWith({}) << ours << withLogo(QStringLiteral(" descr=\"Orbit logo\""))
            << QStringList{"^Check: nothing found"} << 0 << QString();
        const QByteArray board = "Audience Board: Pricing, Market Summary\n";
        // The board's deck is title, Pricing, Market Summary, so Market Summary is slide 3. The
        // guidance left in section 2 (Competition) is not in that deck and is not reported.
        QTest::newRow("an audience's deck: its slides only, numbered as it numbers them")
            << planWith({{0, "Our mesage to busy cooks\n"}, {2, guidanceOf(2)}}, "Spring launch", board)
            << ours << QStringList{}
            << QStringList{"^Slide 3 \\(Market Summary\\): mesage is not in the dictionary",
                           "^Check: 1 finding on 1 slide\\.$"}
            << 1 << QStringLiteral("board");
        QTest::newRow("an audience the plan does not name")
            << planWith({}, "Spring launch", board) << ours << QStringList{} << QStringList{} << 2
            << QStringLiteral("Sales");
        QTest::newRow("a link the slide shows as typed")
            << planWith({{5, "Launch day\nSee [the launch page](https://example.com/launch)\n"}}) << ours
            << QStringList{}
            << QStringList{"^Slide 7 \\(Packaging and Fulfillment\\): line 2 holds a link, shown with its "
                           "brackets and address: write it as plain text",
                           "^Check: 1 finding"}
            << 1 << QString();
        QTest::newRow("points and a table that do not fit even at the smallest type")
            << planWith(
                   {{10, longLines(60) + "\n" +
                             QByteArray("| Region | Units |\n|---|---|\n| North | 120 |\n| South | 80 |\n")}})
            << ours << QStringList{}
            << QStringList{"^Slide 12 \\(Pricing\\): its points and tables do not fit even with 10 pt text"}
            << 1 << QString();
        QTest::newRow("a chart line that cannot be followed")
            << planWith(
                   {{10, "Sales by region\n\n" +
                             QByteArray("| Region | Units |\n|---|---|\n| North | 120 |\n| South | 80 |\n") +
                             "Chart: bars\n"}})
            << ours << QStringList{}
            << QStringList{"^Slide 12 \\(Pricing\\): a chart line was not followed \\(line 7, .*bars",
                           "^Check: 1 finding"}
            << 1 << QString();
    }

    void findsWhatHindersReaders()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, templateName);
        QFETCH(QStringList, change);
        QFETCH(QStringList, lines);
        QFETCH(int, exitStatus);
        QFETCH(QString, audience);
        QTemporaryDir folder;
        const QString planFile = folder.filePath(QStringLiteral("plan.md"));
        // An empty plan leaves the file unwritten, for the missing-plan row.
        if (!plan.isEmpty()) {
            QFile file(planFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plan) == plan.size());
        }
        const QString programFolder = qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR");
        QString templateFile = templateName == QLatin1String("plan.md")
                                   ? planFile
                                   : programFolder + QLatin1Char('/') + templateName;
        // Edits go to a copy in the temporary folder; the installed template is never changed.
        if (!change.isEmpty()) {
            const QString copy = folder.filePath(QStringLiteral("team.pptx"));
            QVERIFY(QFile::copy(templateFile, copy));
            // Owner read and write, so the edits can write the copy even when the installed
            // template is read-only.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            // i + 2 < size skips any incomplete triple at the end.
            for (qsizetype i = 0; i + 2 < change.size(); i += 3) {
                QVERIFY(test::replaceInPart(copy, change[i], change[i + 1], change[i + 2]));
            }
            templateFile = copy;
        }
        // The store lives in the temporary folder, so the personal word list beside it is fresh
        // for every row.
        SettingsStore store(folder.filePath(QStringLiteral("config/settings.sqlite")));
        QProcessEnvironment environment;
        // A default QProcessEnvironment is empty, so only this LANG decides the language, whatever
        // the machine's own locale settings are.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        const SpellingSetup spelling = SpellingSetup::forUser(store.filePath(), environment);
        QString reportText;
        QString errText;
        QTextStream report(&reportText);
        QTextStream err(&errText);
        const int status = CheckCommand::run(store,
                                             {.planFile = planFile,
                                              .programFolder = programFolder,
                                              .templateFile = templateFile,
                                              .audience = audience},
                                             spelling, report, err);
        // Report and error text together, shown whenever a check fails.
        const QString all = reportText + errText;
        QCOMPARE(status, exitStatus);
        const QStringList written = reportText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Failing runs must write nothing to the report and must start their error with the
        // program's prefix.
        if (exitStatus == 2) {
            QVERIFY2(written.isEmpty() && errText.startsWith(QStringLiteral("deckwright: ")),
                     qPrintable(all));
            return;
        }
        // The last pattern may be the summary; the others are the first lines, in order.
        const bool summary = lines.last().startsWith(QStringLiteral("^Check:"));
        QVERIFY2(written.size() >= lines.size(), qPrintable(all));
        // A list with a summary and other patterns must match the report line for line; a summary
        // alone only needs the last line to match. Otherwise the report may have more lines than
        // patterns.
        QVERIFY2(!summary || lines.size() == 1 || written.size() == lines.size(), qPrintable(all));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The summary pattern is matched against the last written line; every other pattern is
            // matched against the written line at its own index.
            const QString& line = summary && i == lines.size() - 1 ? written.last() : written[i];
            QVERIFY2(QRegularExpression(lines[i]).match(line).hasMatch(), qPrintable(lines[i] + '\n' + all));
        }
    }
};

DECKWRIGHT_GUI_TEST_MAIN(TestCheckCommand)
#include "test_check_command.moc"
