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

const QString kTheme = QStringLiteral("ppt/theme/theme1.xml");

// Every section written in plain, correctly spelt words, except those given.
QByteArray planWith(const std::map<int, QByteArray>& sections, const QByteArray& title = "Spring launch")
{
    QByteArray plan = "Product name: Orbit Kettle\nPlan title: " + title + "\n\n";
    for (int section = 0; section < PlanSections::kSectionCount; ++section) {
        const PlanSection& row = PlanSections::all()[section];
        plan += "## " + row.caption.toUtf8() + '\n';
        const auto given = sections.find(section);
        plan += given == sections.end() ? QByteArray("A kettle that boils water quickly\n- and quietly\n")
                                        : given->second;
        plan += '\n';
    }
    return plan;
}

QByteArray guidanceOf(int section)
{
    return PlanSections::all()[section].guidanceText.toUtf8().replace("\r\n", "\n") + '\n';
}

QByteArray longLines(int count)
{
    QByteArray lines;
    for (int line = 0; line < count; ++line) {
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
        // A change to the template: part, pattern, replacement.
        QTest::addColumn<QStringList>("change");
        // One pattern per line of the report, in order; the summary last.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitStatus");

        const QString ours = QStringLiteral("marketing_plan.pptx");
        QTest::newRow("clean plan, our template")
            << planWith({}) << ours << QStringList{} << QStringList{"^Check: nothing found"} << 0;
        QTest::newRow("clean plan, light template")
            << planWith({}) << QStringLiteral("marketing_plan_light.pptx") << QStringList{}
            << QStringList{"^Check: nothing found"} << 0;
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
            << 1;
        QTest::newRow("sections never written show their guidance")
            << QByteArray("Plan title: Spring launch\n\n## Pricing\nTen pounds\n") << ours << QStringList{}
            << QStringList{"^Slide 2 \\(Market Summary\\): still holds its guidance text"} << 1;
        QTest::newRow("no plan title: the title slide's title is empty")
            << planWith({}, "") << ours << QStringList{}
            << QStringList{"^Slide 1 \\(title slide\\): the slide's title is empty",
                           "^Check: 1 finding on 1 slide"}
            << 1;
        QTest::newRow("a font name of 500 characters, cut")
            << planWith({}) << ours
            << QStringList{kTheme, QStringLiteral("(<a:minorFont>\\s*<a:latin typeface=)\"[^\"]*\""),
                           QStringLiteral("\\1\"%1\"").arg(QString(500, QLatin1Char('W')))}
            << QStringList{"^Template: the font \"W{80}\\.\\.\\.\" is not on this machine"} << 1;
        QTest::newRow("a template's dangling relationship")
            << planWith({}) << ours
            << QStringList{QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                           QStringLiteral("Target=\"[^\"]*\""), QStringLiteral("Target=\"../gone.xml\"")}
            << QStringList{"^Template: the deck breaks a package rule .*gone\\.xml, which is not in the "
                           "package"}
            << 1;
        QTest::newRow("plan file not there") << QByteArray() << ours << QStringList{} << QStringList{} << 2;
        QTest::newRow("template not a presentation")
            << planWith({}) << QStringLiteral("plan.md") << QStringList{} << QStringList{} << 2;
    }

    void findsWhatHindersReaders()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, templateName);
        QFETCH(QStringList, change);
        QFETCH(QStringList, lines);
        QFETCH(int, exitStatus);
        QTemporaryDir folder;
        const QString planFile = folder.filePath(QStringLiteral("plan.md"));
        if (!plan.isEmpty()) {
            QFile file(planFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plan) == plan.size());
        }
        const QString programFolder = qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR");
        QString templateFile = templateName == QLatin1String("plan.md")
                                   ? planFile
                                   : programFolder + QLatin1Char('/') + templateName;
        if (!change.isEmpty()) {
            const QString copy = folder.filePath(QStringLiteral("team.pptx"));
            QVERIFY(QFile::copy(templateFile, copy));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            QVERIFY(test::replaceInPart(copy, change[0], change[1], change[2]));
            templateFile = copy;
        }
        SettingsStore store(folder.filePath(QStringLiteral("config/settings.sqlite")));
        QProcessEnvironment environment;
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
                                              .audience = {}},
                                             spelling, report, err);
        const QString all = reportText + errText;
        QCOMPARE(status, exitStatus);
        const QStringList written = reportText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (exitStatus == 2) {
            QVERIFY2(written.isEmpty() && errText.startsWith(QStringLiteral("deckwright: ")),
                     qPrintable(all));
            return;
        }
        // The last pattern may be the summary; the others are the first lines, in order.
        const bool summary = lines.last().startsWith(QStringLiteral("^Check:"));
        QCOMPARE(written.size() >= lines.size(), true);
        if (summary && lines.size() > 1) {
            QCOMPARE(written.size(), lines.size());
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = summary && i == lines.size() - 1 ? written.last() : written[i];
            QVERIFY2(QRegularExpression(lines[i]).match(line).hasMatch(), qPrintable(lines[i] + '\n' + all));
        }
    }
};

DECKWRIGHT_GUI_TEST_MAIN(TestCheckCommand)
#include "test_check_command.moc"
