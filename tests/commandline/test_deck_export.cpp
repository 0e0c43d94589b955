// Decks made from the command line, written directly or in Deckwright's own headless office, read
// back from the files.

#include "commandline/CheckTemplateCommand.h"
#include "commandline/ExportDeckCommand.h"
#include "generator/ObjectModel.h"
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "generator/libreoffice/OfficePipe.h"
#include "plan/PlanFile.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "support/Files.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"
#include "support/SecondUser.h"
#include "support/TestOffice.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageDuplicator.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace deckwright;
using namespace deckwright::test;
using deckwright::libreoffice::officePipePath;

namespace {

// Exercises the deck-export, template-check and template-choice commands, both in-process and as
// the built program, and reads each .pptx, .odp and .pdf back with unzip, pdfinfo, pdftotext,
// xmllint and a running office. Free functions build sample plans (plain, tricky, table, notes,
// chart) that the slots write as plan files into the fixture's temporary folder. Private helpers
// at the end build requests, run the program with its own XDG folders and pull single parts out of
// zip packages. initTestCase must run first: it writes the default plan and starts a personal
// office, which later slots use to alter templates and reopen decks and which must survive every
// export. kBullet is the character that points are expected to show as their bullet.
const QString kBullet = QStringLiteral("\u2022");

// Returns the storage key of the section at a zero-based index into PlanSections::all(); the index
// is not range-checked here.
QString keyOf(int section)
{
    return PlanSections::all()[section].key;
}

// Points, sub-points with and without spaces before the dash, a U+2019, a section still holding
// its guidance text, a stored empty section, a section never stored and sixteen lines of six
// words for the rest.
Plan plan()
{
    // The second string is what pdfinfo must report as the PDF title and what slide 1 must hold,
    // and the first is the product line that slide 1 must also start with; the braced third member
    // starts empty.
    Plan plan{QStringLiteral("Orbit Kettle Marketing Plan"), QStringLiteral("Launch 2027"), {}};
    // Section 0 mixes a point, a sub-point and a sub-point with spaces before its dash; checkPptx
    // expects each sub-point as a tab-prefixed paragraph at 22 points without the bullet, and the
    // point at 24 points with it.
    plan.statements[keyOf(0)] =
        QStringLiteral("Market grew 18% last year\r\n- Three brands lead\r\n  - spaced");
    // Section 1 keeps its guidance text word for word, which the export reports as "still the
    // guidance text" on slide 3; slide numbers are section index plus two, because slide 1 is the
    // title.
    plan.statements[keyOf(1)] = PlanSections::all()[1].guidanceText;
    plan.statements[keyOf(2)] = QStringLiteral("Brewline\r\n- Brewline\u2019s kettle is slow");
    // Section 4 is stored but empty, while sections 3 and 5 are never stored; checkPptx skips both
    // kinds.
    plan.statements[keyOf(4)] = QString();
    // Sections 6 through 15 each get a point and a sub-point carrying the section number, e.g.
    // section 10 gives "Point 10 of the plan" and "- detail 10", which the handout test finds on
    // page 12.
    for (int section = 6; section < 16; ++section) {
        plan.statements[keyOf(section)] = QStringLiteral("Point %1 of the plan\r\n- detail %1").arg(section);
    }
    return plan;
}

// What the office that the program started has made in /tmp: the folder of the pipe it listens
// on, and its single-instance socket.
QStringList officeSocketsOf(qint64 programPid)
{
    // The pid read from the program's main-thread children list is used as the office's pid; the
    // later /proc reads find nothing if this file does not hold exactly one pid.
    const QString office =
        QString::fromLatin1(readFile(QStringLiteral("/proc/%1/task/%1/children").arg(programPid)).trimmed());
    QStringList sockets;
    // The office's argument list and environment are both NUL-separated, so one scan over their
    // parts finds the pipe name it accepts on and its profile location.
    for (const QByteArray& part : readFile(QStringLiteral("/proc/%1/cmdline").arg(office)).split('\0') +
                                      readFile(QStringLiteral("/proc/%1/environ").arg(office)).split('\0')) {
        if (part.startsWith("--accept=pipe,name=")) {
            // 19 is the length of "--accept=pipe,name=", so the name runs from there to the first
            // ';'; the folder holding that name's pipe path is recorded rather than the pipe
            // itself.
            sockets
                << QFileInfo(officePipePath(QString::fromUtf8(part.mid(19, part.indexOf(';') - 19)))).path();
        } else if (part.startsWith("UserInstallation=")) {
            // 17 is the length of "UserInstallation="; the rest is the profile location, from
            // which the single-instance socket path is derived.
            sockets << singleInstanceSocket(QString::fromUtf8(part.mid(17)));
        }
    }
    // The order follows where each entry appeared; callers only need two entries and check that
    // both paths exist.
    return sockets;
}

// The plan above with a statement that overflows its shape, one with a vertical tab and every
// other control character a statement can hold, and lines of odd kinds.
Plan trickyPlan()
{
    // Starts from the plain plan, so sections 0, 2, 4 and 6 to 15 stay as they are there.
    Plan tricky = plan();
    QStringList long24;
    for (int line = 0; line < 24; ++line) {
        long24.append(QStringLiteral("Line %1 of a statement that runs long enough to wrap").arg(line));
    }
    // Section 1 (slide 3) becomes 24 CRLF-joined lines, enough that its shape has to shrink the
    // text; the "24 lines, shrunk" row compares that shrink between the direct and the office
    // deck.
    tricky.statements[keyOf(1)] = long24.join(QStringLiteral("\r\n"));
    QString controls;
    // Collects code points 1 to 31 except CR and LF, 29 characters including tab and vertical tab;
    // CR and LF are left out because they would split the statement into lines.
    for (char16_t c = 1; c < 32; ++c) {
        controls += c == u'\r' || c == u'\n' ? QString() : QString(QChar(c));
    }
    // Section 3 (slide 5) holds one lone vertical tab, then the control run enclosed in '<' and
    // '>' so its place in the text stays visible.
    tricky.statements[keyOf(3)] =
        QStringLiteral("Before\vafter a vertical tab\r\nControls <") + controls + QStringLiteral("> end");
    // Section 5 (slide 7) holds an empty line, a bare dash, a star line, an en-dash line and a
    // trailing CRLF that leaves an empty last line.
    tricky.statements[keyOf(5)] = QStringLiteral("Point\r\n\r\n-\r\n* star\r\n\u2013 en dash\r\n");
    return tricky;
}

// The plan above with a Pricing comparison: two points, then a table of three products in four
// columns whose price column is right-aligned, then a point below it.
const QStringList kPricingHeader{"Product", "Maker", "Finish", "Price"};
// Expected cells row by row: tablesOnEveryPath compares the saved table to the header plus these
// rows, and splits them into words for the PDF check.
const QList<QStringList> kPricingRows{{"Lumen", "Ours", "Brass", "129.00"},
                                      {"Arco Mini", "Rival A", "Steel", "99.50"},
                                      {"Halo Pro", "Rival B", "Walnut", "189.00"}};

// Finds the section captioned "Pricing" by a linear scan and throws std::logic_error if there is
// none, so renaming that caption fails every test that uses it.
const PlanSection& pricingSection()
{
    for (const PlanSection& section : PlanSections::all()) {
        if (section.caption == QLatin1String("Pricing")) {
            return section;
        }
    }
    throw std::logic_error("no Pricing section");
}

Plan tablePlan()
{
    Plan withTable = plan();
    // The alignment row marks the four columns left, centred, unmarked and right (":---", ":---:",
    // "---", "---:"), so only Price is right-aligned; the table sits between two points and the
    // closing line "Prices include tax.", which must look like the points above it.
    withTable.statements[pricingSection().key] =
        QStringLiteral("Priced against the lamps buyers compare us with\r\n- Lumen sits mid-range\r\n"
                       "| Product | Maker | Finish | Price |\r\n|:---|:---:|---|---:|\r\n"
                       "| Lumen | Ours | Brass | 129.00 |\r\n| Arco Mini | Rival A | Steel | 99.50 |\r\n"
                       "| Halo Pro | Rival B | Walnut | 189.00 |\r\nPrices include tax.");
    return withTable;
}

// The plan with three lines of notes on Pricing, one on Schedule, and two audiences.
Plan notesPlan()
{
    Plan notes = plan();
    // Three lines of notes for section 10, whose slide is 12; the handout test finds the second
    // line on page 12, and the audience test finds all three under the Board deck's third slide.
    notes.notes[PlanSections::all()[10].notesKey] =
        QStringLiteral("Start with the list price.\r\nThen the price per cup.\r\nLeave time for questions.");
    // Section 15 is the last, slide 17; every other slide must read back with empty notes.
    notes.notes[PlanSections::all()[15].notesKey] = QStringLiteral("Dates are firm.");
    // Audiences list section keys; the saved shows put slide 1 first and map section n to slide
    // n+2, so Board {0, 10} reads back as slides {1, 2, 12}.
    notes.audiences = {{QStringLiteral("Board"), {keyOf(0), keyOf(10)}},
                       {QStringLiteral("Sales"), {keyOf(10), keyOf(11), keyOf(15)}}};
    return notes;
}

// Reads, through the office's object model, the body text of the notes page of a one-based slide.
QString notesOf(om::Presentation& presentation, int slide)
{
    return presentation.slide(slide)->notesPage()->bodyPlaceholder()->textFrame()->textRange()->text();
}

const PlanSection& sectionCalled(const char* caption)
{
    // Unlike pricingSection, the find_if result is dereferenced without a check against end, so
    // the caption has to be one that exists.
    return *std::find_if(PlanSections::all().begin(), PlanSections::all().end(),
                         [&](const PlanSection& one) { return one.caption == QLatin1String(caption); });
}

// When and What are paired by index into the five timeline rows; every word of both must land
// inside the Schedule frame.
const QStringList kTimelineWhen{"Month 1-3", "Month 4", "Q3", "Q4", "Month 18"};
const QStringList kTimelineWhat{"Pilot", "Launch event", "Shop opens", "Partners", "Second product"};

// The plan with Distribution's channel shares as a pie (and speaker notes beside it), Schedule's
// five highlights as a timeline and a Pricing column chart whose "n/a" cell keeps it a table.
Plan chartPlan()
{
    Plan charted = plan();
    // Distribution: four shares summing to 100 in a right-aligned column, then a "Chart: pie" line
    // with a title; the chart test expects categories Retail to Partners and values 40, 35, 15 and
    // 10 without the percent sign.
    charted.statements[sectionCalled("Distribution").key] =
        QStringLiteral("| Channel | Share |\r\n|---|---:|\r\n| Retail | 40% |\r\n| Online | 35% |\r\n"
                       "| Direct | 15% |\r\n| Partners | 10% |\r\nChart: pie | Share by channel");
    // Schedule: a heading line, a two-column table of the five rows, then a lower-case "chart:
    // Timeline" line; afterwards the slide must hold no "Timeline" text and exactly one group
    // shape.
    QStringList lines{"Highlights", "| When | What |", "|---|---|"};
    for (int row = 0; row < kTimelineWhen.size(); ++row) {
        lines << QStringLiteral("| %1 | %2 |").arg(kTimelineWhen[row], kTimelineWhat[row]);
    }
    charted.statements[sectionCalled("Schedule").key] =
        (lines << QStringLiteral("chart: Timeline")).join(QStringLiteral("\r\n"));
    // Pricing: a column chart whose Cost cell in row Q2 is "n/a"; the export warns about that cell
    // and keeps the table, so the Pricing slide still has one table.
    charted.statements[pricingSection().key] =
        QStringLiteral("| Quarter | Sales | Cost |\r\n|---|---:|---:|\r\n| Q1 | $1,200 | $800 |\r\n"
                       "| Q2 | $1,900 | n/a |\r\nChart: column");
    // Notes on the pie's slide must still be read back beside the chart.
    charted.notes[sectionCalled("Distribution").notesKey] = QStringLiteral("Retail first, then online.");
    return charted;
}

// How the paragraph that holds `text` is drawn: its bullet character and colour, then its first
// run's size and colour.
QString paragraphLook(const QString& slideXml, const QString& text)
{
    // Splits at each bare "<a:p>" and keeps the text up to the next "</a:p>" of the last piece
    // that contains text; if none does, all four fields come back empty and the result is three
    // spaces.
    QString paragraph;
    for (const QString& one : slideXml.split(QStringLiteral("<a:p>"))) {
        if (one.section(QStringLiteral("</a:p>"), 0, 0).contains(text)) {
            paragraph = one.section(QStringLiteral("</a:p>"), 0, 0);
        }
    }
    static const QRegularExpression bullet(QStringLiteral("<a:buChar char=\"([^\"]*)\""));
    static const QRegularExpression bulletColour(QStringLiteral("<a:buClr><a:srgbClr val=\"(\\w+)\""));
    // The run pattern needs sz inside the <a:rPr> tag and a solid fill right after it, e.g.
    // '<a:rPr lang="en" sz="2400"><a:solidFill><a:srgbClr val="1F1F1F"' gives "2400 1F1F1F".
    static const QRegularExpression run(
        QStringLiteral("<a:rPr[^>]* sz=\"(\\d+)\"[^>]*><a:solidFill><a:srgbClr val=\"(\\w+)\""));
    // Only the first match of each pattern counts: the first run, the first bullet character and
    // the first bullet colour of the paragraph.
    const auto found = run.match(paragraph);
    return QStringList{bullet.match(paragraph).captured(1), bulletColour.match(paragraph).captured(1),
                       found.captured(1), found.captured(2)}
        .join(QLatin1Char(' '));
}

// Starts a program by name, waits up to 60 seconds and returns its standard output as UTF-8; a
// program that fails to start or times out yields whatever was read, often nothing, and standard
// error is dropped.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// QtTest runs these slots in declaration order, each _data slot feeding rows to the slot of the
// same name; all of them share one temporary folder, the default plan file, a settings store made
// on first use and one personal office.
class TestDeckExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Ignored so that the test's own writes to a closed pipe fail instead of killing it; an
        // ignored SIGPIPE survives exec, which is why programWritesADeck restores the default in
        // its child.
        signal(SIGPIPE, SIG_IGN);
        QVERIFY(m_folder.isValid());
        // The default plan file is written once and used by every request() unless a slot sets
        // another plan file.
        m_planFile = m_folder.filePath(QStringLiteral("plan.md"));
        QFile file(m_planFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PlanFile::write(plan()));
        file.close();
        // An office of the person using the machine, open while they make decks.
        QVERIFY2(m_personalOffice.start(), qPrintable(m_personalOffice.error()));
    }

    // Stops the office started in initTestCase, after every slot has run.
    void cleanupTestCase() { m_personalOffice.stop(); }

    void writesEachFormat_data()
    {
        // Each row names the deck in the temporary folder; its extension picks the format.
        QTest::addColumn<QString>("deck");
        // The mode of a deck already there, which the new one keeps; 0 for none, -1 for a link.
        QTest::addColumn<int>("earlierMode");
        // A .pdf asked for in the PDF/UA form.
        QTest::addColumn<bool>("universalAccess");
        QTest::newRow("pptx") << QStringLiteral("deck.pptx") << 0 << false;
        // The branch at the end compares endings case-sensitively, so "deck.ODP" falls to the ODF
        // branch, which checks the package's mimetype.
        QTest::newRow("odp, upper-case extension") << QStringLiteral("deck.ODP") << 0 << false;
        // A plan copy with mode 0600 is put at the deck's path first; the new deck must come out
        // with that same mode.
        QTest::newRow("pdf over a private one") << QStringLiteral("deck.pdf") << 0600 << false;
        QTest::newRow("pdf/ua") << QStringLiteral("accessible.pdf") << 0 << true;
        // The name is replaced; the file the link led to is never written.
        QTest::newRow("pptx over a link to another file") << QStringLiteral("linked.pptx") << -1 << false;
    }

    void writesEachFormat()
    {
        QFETCH(QString, deck);
        QFETCH(int, earlierMode);
        QFETCH(bool, universalAccess);
        const QString path = m_folder.filePath(deck);
        const QString linkTarget = m_folder.filePath(QStringLiteral("linked.txt"));
        // For the link row a plan copy becomes linked.txt and the deck's name a symlink to it;
        // afterwards linked.txt must still equal the plan, so the export replaced the link instead
        // of writing through it.
        if (earlierMode < 0) {
            QVERIFY(QFile::copy(m_planFile, linkTarget) && QFile::link(linkTarget, path));
        } else if (earlierMode != 0) {
            QVERIFY(QFile::copy(m_planFile, path) &&
                    ::chmod(QFile::encodeName(path).constData(), earlierMode) == 0);
        }
        QString messages;
        QTextStream err(&messages);
        // The run lets events through at every step; each look asks the display for any window
        // that shows, which the export's office must never open.
        const auto visibleWindows = [] {
            // Lists the ids of visible windows through xdotool, one per line; a failure to run
            // yields an empty set.
            const QStringList ids =
                run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral(".*")})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return QSet<QString>(ids.begin(), ids.end());
        };
        // Windows already shown before the export are subtracted, so only the ones that appear
        // during it are gathered.
        const QSet<QString> before = visibleWindows();
        QSet<QString> windows;
        QTimer look;
        // Each 200 ms tick, while the export lets events through, adds any newly visible windows.
        QObject::connect(&look, &QTimer::timeout, [&] { windows += visibleWindows() - before; });
        // Without DISPLAY the timer never starts, the set stays empty and the window check passes
        // without looking.
        if (qEnvironmentVariableIsSet("DISPLAY")) {
            look.start(200);
        }
        ExportDeckCommand::Request asked = request(path);
        asked.universalAccess = universalAccess;
        // The language is checked later as the PDF's /Lang entry.
        asked.language = QStringLiteral("de-AT");
        const int status = ExportDeckCommand::run(store(), asked, err);
        look.stop();
        QCOMPARE(windows, QSet<QString>());
        QCOMPARE(status, 0);
        QVERIFY2(QFile::exists(path), qPrintable(messages));
        // umask can only be read by setting it, so it is set to 0 and restored at once; a new deck
        // is expected at 0666 less that mask, e.g. 0644 under 022, while a replaced deck keeps its
        // earlier mode.
        const mode_t umask = ::umask(0);
        ::umask(umask);
        QCOMPARE(modeOf(path), earlierMode > 0 ? mode_t(earlierMode) : 0666 & ~umask);
        QVERIFY(earlierMode >= 0 || readFile(linkTarget) == readFile(m_planFile));
        // 17 slides: the title slide plus the 16 sections, each reported as "Slide n of 17" on the
        // error stream.
        for (int slide = 1; slide <= 17; ++slide) {
            QVERIFY2(messages.contains(QStringLiteral("Slide %1 of 17").arg(slide)), qPrintable(messages));
        }
        QVERIFY2(messages.contains(
                     QStringLiteral("Slide 3 of 17: Product Definition (still the guidance text)\n")),
                 qPrintable(messages));
        // Nothing left beside the deck but the deck, and the person's office is still theirs.
        QCOMPARE(QDir(m_folder.path()).entryList({QStringLiteral(".deck*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        // Signal 0 only checks that the personal office's pid still exists; attach then checks
        // that it still answers on its pipe.
        QCOMPARE(::kill(pid_t(m_personalOffice.processId()), 0), 0);
        QVERIFY(m_personalOffice.attach(m_personalOffice.pipeName()));

        // Dispatch by the requested name's ending, compared case-sensitively.
        if (deck.endsWith(QStringLiteral("pptx"))) {
            checkPptx(path);
        } else if (deck.endsWith(QStringLiteral("pdf"))) {
            // Tagged for screen readers, with the plan's title and language.
            const QString info = run(QStringLiteral("pdfinfo"), {path});
            // pdfinfo must report 17 pages, tagged content and the plan's title.
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+17\\n"))), qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Tagged:\\s+yes\\n"))),
                     qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Launch 2027\\n"))),
                     qPrintable(info));
            const QByteArray bytes = readFile(path);
            QVERIFY(bytes.contains("/StructTreeRoot"));
            // On failure the message shows 20 bytes from the first "/Lang" in the file.
            QVERIFY2(bytes.contains("/Lang(de-AT)"), bytes.mid(bytes.indexOf("/Lang"), 20).constData());
            // The PDF/UA identification must appear exactly when universalAccess was asked for.
            QCOMPARE(bytes.contains("pdfuaid:part"), universalAccess);
            const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
            const Plan written = plan();
            // Each statement line, trimmed, must occur in the extracted text; an empty line trims
            // to "" and passes trivially.
            for (const auto& [key, statement] : written.statements) {
                for (const QString& line : statement.split(QStringLiteral("\r\n"))) {
                    QVERIFY2(text.contains(line.trimmed()), qPrintable(line));
                }
            }
            QVERIFY(text.contains(QStringLiteral("Launch 2027")));
        } else {
            // unzip -p prints the mimetype entry, which must be the ODF presentation type with
            // nothing else.
            QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("mimetype")}),
                     QStringLiteral("application/vnd.oasis.opendocument.presentation"));
            // The U+2019 of section 2 must reach content.xml unchanged.
            QVERIFY(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")})
                        .contains(QStringLiteral("Brewline\u2019s kettle is slow")));
        }
    }

    void refusesWithoutWritingAFile_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("message");
        // Most rows use the program's real folder, so the template is found and only the deck's
        // path is at fault.
        const QString programFolder = qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR");
        QTest::newRow("unknown extension")
            << QStringLiteral("deck.docx") << programFolder << QStringLiteral(".pptx, .odp or .pdf");
        QTest::newRow("no extension")
            << QStringLiteral("deck") << programFolder << QStringLiteral(".pptx, .odp or .pdf");
        // The parent folder does not exist, so the deck cannot be created there.
        QTest::newRow("folder that does not exist")
            << QStringLiteral("missing/deck.pdf") << programFolder << QStringLiteral("cannot be written");
        // "folder.pdf" is made as a folder by the slot, so the deck's path is taken.
        QTest::newRow("a folder in the way")
            << QStringLiteral("folder.pdf") << programFolder << QStringLiteral("is a folder");
        // The window would show the report of step 104 (no template), then of 108 and later steps.
        QTest::newRow("failing step")
            << QStringLiteral("failed.pptx") << m_folder.filePath(QStringLiteral("empty"))
            << QStringLiteral("Application Error: ");
        // A member of the folder's group swaps the file being written for a link to the user's
        // private file, in a shared folder without the sticky bit.
        QTest::newRow("group member swaps the part for a link")
            << QStringLiteral("shared/deck.pdf") << programFolder
            << QStringLiteral("someone else replaced the file");
    }

    void refusesWithoutWritingAFile()
    {
        QFETCH(QString, deck);
        QFETCH(QString, programFolder);
        QFETCH(QString, message);
        // Both folders are made for every row and mkpath succeeds when they exist: "folder.pdf" is
        // the folder in the way and "empty" a program folder without any template.
        QDir(m_folder.path()).mkpath(QStringLiteral("folder.pdf"));
        QDir(m_folder.path()).mkpath(QStringLiteral("empty"));
        // Every row writes into the test folder except the shared-folder row, which moves the path
        // below.
        QString path = m_folder.filePath(deck);
        std::optional<SecondUser> other;
        pid_t swapper = -1;
        const QString secret = m_folder.filePath(QStringLiteral("secret.txt"));
        // Declared before endSwapper, so this folder is removed only after the swapper has been
        // killed and reaped.
        const QTemporaryDir sharedTop;
        if (deck.startsWith(QStringLiteral("shared/"))) {
            // A second account is needed; without one the row is skipped.
            other.emplace();
            if (!other->available()) {
                QSKIP(qPrintable(other->skipReason()));
            }
            path = sharedTop.filePath(deck);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            const QByteArray shared = QFile::encodeName(QFileInfo(path).path());
            // The top folder at 0711 lets the other account pass through without listing it; the
            // shared folder, owned by user 0 and the other account's group at 0770 without the
            // sticky bit, lets that group delete and replace what the test user creates there.
            QVERIFY(::chmod(QFile::encodeName(sharedTop.path()).constData(), 0711) == 0 &&
                    ::chown(shared.constData(), 0, other->gid()) == 0 &&
                    ::chmod(shared.constData(), 0770) == 0);
            // A private 0600 copy of the plan is what the links will lead to; afterwards its
            // content and mode must be unchanged.
            QVERIFY(QFile::copy(m_planFile, secret) &&
                    ::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
            // Only system calls in the child: the parent's threads do not exist there.
            const QByteArray swap =
                QStringLiteral("while :; do for f in %1/.deck.*; do [ -f \"$f\" ] && [ ! -L "
                               "\"$f\" ] && rm -f \"$f\" && ln -s %2 \"$f\"; done; done")
                    .arg(QString::fromUtf8(shared), secret)
                    .toUtf8();
            // runAs returns the child's pid; the shell keeps replacing each regular, unlinked
            // ".deck.*" file in the shared folder with a symlink to the private file, for as long
            // as the row runs.
            swapper =
                other->runAs([&swap] { return ::execl("/bin/sh", "sh", "-c", swap.constData(), nullptr); });
        }
        // Kills and reaps the loop on every way out of the row, including a failed check.
        const auto endSwapper = qScopeGuard([swapper] {
            if (swapper > 0) {
                ::kill(swapper, SIGKILL);
                ::waitpid(swapper, nullptr, 0);
            }
        });
        ExportDeckCommand::Request request = this->request(path);
        request.programFolder = programFolder;
        QString messages;
        QTextStream err(&messages);
        // Any non-zero status counts as a refusal; the message tells the rows apart.
        QVERIFY(ExportDeckCommand::run(store(), request, err) != 0);
        QVERIFY2(messages.contains(message), qPrintable(messages));
        if (other) {
            QCOMPARE(readFile(secret), readFile(m_planFile));
            QCOMPARE(modeOf(secret), mode_t(0600));
        }
        // For "folder.pdf" the path stays a folder; for every other row nothing may exist at the
        // deck's path.
        if (!QFileInfo(path).isDir()) {
            QVERIFY(!QFile::exists(path));
        }
        // No hidden files may be left in the test folder, such as the export's temporary ".deck"
        // files.
        QCOMPARE(QDir(m_folder.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        // Only the failing-step row checks that the macro's name and the line of its failure reach
        // the messages.
        if (deck == QStringLiteral("failed.pptx")) {
            QVERIFY2(messages.contains(QStringLiteral("LessonPlan.GenerateMarketPlan at line 104\n")),
                     qPrintable(messages));
        }
    }

    // The program itself: exit statuses, the progress on standard error, and the deck.
    void programWritesADeck()
    {
        // Shadows the member runProgram with an export of the default plan, so the member has to
        // be called through this.
        const auto runProgram = [&](const QString& deck) {
            return this->runProgram(
                {QStringLiteral("--export"), m_folder.filePath(deck), QStringLiteral("--plan"), m_planFile});
        };
        // An unknown extension exits with 1 and names the accepted ones.
        const auto [refused, why] = runProgram(QStringLiteral("program.txt"));
        QCOMPARE(refused, 1);
        QVERIFY2(why.contains(QStringLiteral(".pptx, .odp or .pdf")), qPrintable(why));
        // The PDF has 17 pages, and the last progress line names Schedule, the sixteenth section.
        const auto [status, progress] = runProgram(QStringLiteral("program.pdf"));
        QVERIFY2(status == 0, qPrintable(progress));
        QVERIFY2(progress.contains(QStringLiteral("Slide 17 of 17: Schedule\n")), qPrintable(progress));
        QVERIFY(run(QStringLiteral("pdfinfo"), {m_folder.filePath(QStringLiteral("program.pdf"))})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+17\\n"))));

        // Standard output and error on a pipe whose reader has gone (`... 2>&1 | head -1`): every
        // write fails, and the command still ends as it would have, with the same status and the
        // same file, and leaves no partial file behind.
        const QString deck = m_folder.filePath(QStringLiteral("piped.pptx"));
        const QString planOut = m_folder.filePath(QStringLiteral("piped.md"));
        // Three commands: a deck export, a plan export and a spelling check that writes no file;
        // each runs once normally to learn its status and file, then again with both streams on a
        // pipe that has no reader.
        for (const auto& [arguments, written] :
             {std::pair{QStringList{"--export", deck, "--plan", m_planFile}, deck},
              {QStringList{"--export-plan", planOut}, planOut},
              {QStringList{"--check-spelling", "--plan", m_planFile}, QString()}}) {
            const auto [expected, said] = this->runProgram(arguments);
            // The normal run's file is kept in memory and removed, so the piped run must write it
            // again; an empty file fails the row.
            const QByteArray whole = written.isEmpty() ? QByteArray() : readFile(written);
            QVERIFY2(written.isEmpty() || (!whole.isEmpty() && QFile::remove(written)), qPrintable(said));
            // O_CLOEXEC keeps the original ends out of the child; dup2 copies the write end onto
            // standard output and error without that flag, so those copies survive exec.
            int ends[2];
            // Closing the read end first leaves the pipe without a reader, so every write by the
            // program fails.
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
            ::close(ends[0]);
            QProcess piped;
            piped.setProcessEnvironment(programEnvironment());
            // A SIGPIPE this test ignores would be ignored by the program too, hiding the fault.
            piped.setChildProcessModifier([writeEnd = ends[1]] {
                ::signal(SIGPIPE, SIG_DFL);
                ::dup2(writeEnd, STDOUT_FILENO);
                ::dup2(writeEnd, STDERR_FILENO);
            });
            piped.start(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/deckwright"),
                        arguments);
            ::close(ends[1]);
            QVERIFY(piped.waitForFinished(120000));
            // A death by SIGPIPE would be a crash exit and fail this check.
            QCOMPARE(piped.exitStatus(), QProcess::NormalExit);
            // The exit code must equal the normal run's.
            QCOMPARE(piped.exitCode(), expected);
            // Same bytes as the normal run, or no file for the spelling check.
            QCOMPARE(written.isEmpty() ? QByteArray() : readFile(written), whole);
            QCOMPARE(QDir(m_folder.path()).entryList({QStringLiteral(".piped*")}, QDir::Files | QDir::Hidden),
                     QStringList());
        }
    }

    // Stopped half-way by Ctrl+C or a polite kill, a command says so, ends its office so that the
    // office cleans up after itself, and leaves nothing: no part of the deck, no lock of the
    // office beside it, nothing in its temporary folder, no socket in /tmp, no template chosen.
    void stopsLeaveNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signalNumber");
        const QString deck = m_folder.filePath(QStringLiteral("cut.pdf"));
        // The program's own template, for the two template commands.
        const QString ours =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        // Both export rows write "cut.pdf", whose name the slot later searches for in leftovers.
        QTest::newRow("export, Ctrl+C") << QStringList{"--export", deck, "--plan", m_planFile} << SIGINT;
        QTest::newRow("export, kill") << QStringList{"--export", deck, "--plan", m_planFile} << SIGTERM;
        QTest::newRow("template check, Ctrl+C") << QStringList{"--check-template", ours} << SIGINT;
        QTest::newRow("template choice, kill") << QStringList{"--use-template", ours} << SIGTERM;
    }

    void stopsLeaveNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signalNumber);
        QTemporaryDir temp;
        QProcessEnvironment environment = programEnvironment();
        // TMPDIR points at a fresh folder, so anything the program or its office leaves there is
        // found afterwards.
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        // Where a chosen template is recorded under the program's data folder; the listing after
        // the stop must equal the one before, so an interrupted --use-template keeps the earlier
        // choice.
        const QDir chosen(environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/deckwright"));
        const QStringList choiceBefore = chosen.entryList(QDir::Files | QDir::Hidden);
        QProcess interrupted;
        interrupted.setProcessEnvironment(environment);
        // Progress comes on standard error, so waitForReadyRead follows that channel.
        interrupted.setReadChannel(QProcess::StandardError);
        interrupted.start(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/deckwright"),
                          arguments);
        // Half-way: a deck's second slide, or a template command's office up and running.
        QByteArray said;
        QStringList sockets;
        // Polls for up to 60 seconds: reads standard error, looks up the office's pipe folder and
        // socket, and stops once both exist and, for an export, slide 2 has been reported.
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(50)) {
            interrupted.waitForReadyRead(50);
            said += interrupted.readAllStandardError();
            sockets = officeSocketsOf(interrupted.processId());
            if (sockets.size() == 2 && QFileInfo::exists(sockets[0]) && QFileInfo::exists(sockets[1]) &&
                (arguments.first() != QStringLiteral("--export") || said.contains("Slide 2 of"))) {
                break;
            }
        }
        // Fails with the sockets found and the output so far if the office never got that far.
        QVERIFY2(sockets.size() == 2 && QFileInfo::exists(sockets[0]) && QFileInfo::exists(sockets[1]),
                 qPrintable(sockets.join(' ') + QString::fromUtf8(said)));
        ::kill(pid_t(interrupted.processId()), signalNumber);
        // The wait lets the program end its office before it exits itself.
        QVERIFY(interrupted.waitForFinished(60000));
        said += interrupted.readAllStandardError();
        QCOMPARE(interrupted.exitStatus(), QProcess::NormalExit);
        // A normal exit with 128 plus the signal, e.g. 130 for SIGINT and 143 for SIGTERM, so the
        // program catches the signal and exits itself.
        QCOMPARE(interrupted.exitCode(), 128 + signalNumber);
        QVERIFY2(said.contains("\nInterrupted: nothing was written.\n"), said.constData());
        // Nothing named with "cut": neither the deck nor a lock file beside it.
        QCOMPARE(QDir(m_folder.path()).entryList({QStringLiteral("*cut*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(QDir(temp.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        // The pipe folder and the single-instance socket must both be gone.
        QVERIFY2(!QFileInfo::exists(sockets[0]) && !QFileInfo::exists(sockets[1]),
                 qPrintable(sockets.join(' ')));
        QCOMPARE(chosen.entryList(QDir::Files | QDir::Hidden), choiceBefore);
    }

    // Each file gives exactly its lines on standard output and its exit status.
    void checkTemplateListsEveryGap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("status");
        // The program's two templates fit: no finding lines and status 0.
        QTest::newRow("ours") << "marketing_plan.pptx" << QStringList{} << 0;
        QTest::newRow("light") << "marketing_plan_light.pptx" << QStringList{} << 0;
        QTest::newRow("slide 4's shape renamed")
            << "renamed.pptx" << QStringList{"slide 4: no shape named \"Rectangle 18\" (section Competition)"}
            << 1;
        // A template cut to 16 slides must name slide 17 as missing together with the shape that
        // Schedule needs there.
        QTest::newRow("16 slides")
            << "short.pptx"
            << QStringList{"slide 17: missing (the file has 16 slides), so no shape named \"Rectangle 3\" "
                           "(section Schedule)"}
            << 1;
        QTest::newRow("slide 1 with a single shape")
            << "bare.pptx" << QStringList{"slide 1: no second shape (product line)"} << 1;
        // Status 2 stands for a check that could not be made: a text file, a plan file and a FIFO.
        QTest::newRow("no presentation") << "notes.odp" << QStringList{} << 2;
        QTest::newRow("no template type") << "plan.md" << QStringList{} << 2;
        // A FIFO with no writer; opening it for reading would block, so this row shows it is
        // refused before any read.
        QTest::newRow("a pipe, refused at once") << "pipe.pptx" << QStringList{} << 2;
    }

    void checkTemplateListsEveryGap()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QFETCH(int, status);
        const QString ours =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        // The program's templates are checked in place; every other file is made in the test
        // folder.
        const QString path = file.startsWith(QStringLiteral("marketing_plan"))
                                 ? qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QLatin1Char('/') + file
                                 : m_folder.filePath(file);
        // Saves at path a copy of the program's template changed through the personal office.
        const auto alter = [&](const std::function<void(const TestOffice::Document&)>& change) {
            m_personalOffice.saveAlteredCopy(ours, path, change);
        };
        if (file == QStringLiteral("renamed.pptx")) {
            alter([](const auto& d) { TestOffice::renameShape(d, 4, "Rectangle 18", "Rectangle 19"); });
        } else if (file == QStringLiteral("short.pptx")) {
            alter([](const auto& d) { TestOffice::keepFirstSlides(d, 16); });
        } else if (file == QStringLiteral("bare.pptx")) {
            // Keeps only one shape on slide 1, so the check reports that the second shape is
            // absent.
            alter([](const auto& d) { TestOffice::keepFirstShapes(d, 1, 1); });
        } else if (file == QStringLiteral("pipe.pptx")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (file == QStringLiteral("notes.odp")) {
            QFile notes(path);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("Slide 1: title\nSlide 2: not really a presentation\n");
        }
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The in-process check uses the same office settings that an export request would.
        QCOMPARE(CheckTemplateCommand::run(path, request(path).office, outStream, errStream), status);
        // Findings and summary on standard output; only a check that could not be made on error.
        QStringList written = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // For statuses 0 and 1 the last output line is the summary, taken off before the findings
        // are compared.
        if (status != 2) {
            QVERIFY2(!written.isEmpty() &&
                         written.takeLast().contains(status == 0 ? " fits" : " does not fit"),
                     qPrintable(out));
        }
        // The remaining lines must be exactly the row's findings, in order.
        QCOMPARE(written, lines);
        // The error stream is empty exactly when the check could be made.
        QCOMPARE(err.isEmpty(), status != 2);
        // A text file is found no package before any office is started for it.
        QCOMPARE(err.contains("not a zip package"), file == QStringLiteral("notes.odp"));
    }

    // A team's template, made from ours with a text outside the generator's shapes changed: used
    // for one deck, then for every deck, then no more.
    void teamTemplateServesDecksUntilDefault()
    {
        const QString team = m_folder.filePath(QStringLiteral("team.pptx"));
        // The team's copy changes the "Title" shape on slide 2, which the generator does not fill;
        // that text in slide2.xml tells which template a deck was made from.
        m_personalOffice.saveAlteredCopy(
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx"), team,
            [](const auto& d) { TestOffice::setShapeText(d, 2, "Title", "Acme Market Summary"); });
        // Exports the default plan with extra arguments; a failed run logs its error output and
        // counts as not using the team's template.
        const auto deckHasTeamText = [&](const QString& deck, const QStringList& more) {
            const auto [status, progress] =
                runProgram(QStringList{QStringLiteral("--export"), m_folder.filePath(deck),
                                       QStringLiteral("--plan"), m_planFile} +
                           more);
            if (status != 0) {
                qWarning() << progress;
                return false;
            }
            return run(QStringLiteral("unzip"), {QStringLiteral("-p"), m_folder.filePath(deck),
                                                 QStringLiteral("ppt/slides/slide2.xml")})
                .contains(QStringLiteral("Acme Market Summary"));
        };
        // --template applies to this one deck only.
        QVERIFY(deckHasTeamText(QStringLiteral("once.pptx"), {QStringLiteral("--template"), team}));
        checkPptx(m_folder.filePath(QStringLiteral("once.pptx")));
        // --use-template records the team's template for every later deck.
        QCOMPARE(runProgram({QStringLiteral("--use-template"), team}).first, 0);
        // A file that does not fit is refused, and the team's template stays the chosen one.
        const QString broken = m_folder.filePath(QStringLiteral("broken.pptx"));
        // The broken copy renames the Competition shape, so --use-template refuses it with status
        // 1 and the earlier choice stays.
        m_personalOffice.saveAlteredCopy(
            team, broken, [](const auto& d) { TestOffice::renameShape(d, 4, "Rectangle 18", "Body"); });
        QCOMPARE(runProgram({QStringLiteral("--use-template"), broken}).first, 1);
        QVERIFY(deckHasTeamText(QStringLiteral("chosen.pptx"), {}));
        checkPptx(m_folder.filePath(QStringLiteral("chosen.pptx")));
        // "default" resets the choice to the program's template, after which the team's text is
        // gone.
        QCOMPARE(runProgram({QStringLiteral("--use-template"), QStringLiteral("default")}).first, 0);
        QVERIFY(!deckHasTeamText(QStringLiteral("ours.pptx"), {}));
    }

    // A template that links a picture from the web and one of the user's private files: neither
    // the check nor any deck made after --use-template fetches one (file writer, office, PDF),
    // and the user's copy keeps neither link.
    void outsideLinksAreNeverFetched()
    {
        // A listener on the loopback address gives the web link a host; any fetch would leave a
        // pending connection, checked at the end.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QString secret = m_folder.filePath(QStringLiteral("secret.png"));
        // A small picture, written with mode 0600 as the user's private file; its MD5 is later
        // compared with every media part of the decks.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
        QFile secretFile(secret);
        QVERIFY(secretFile.open(QIODevice::WriteOnly) && secretFile.write(png) == png.size());
        secretFile.close();
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
        const QString linked = m_folder.filePath(QStringLiteral("links-outside.pptx"));
        // The copy of the program's template gets the two linked pictures added to slide 3.
        QVERIFY(QFile::copy(
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx"), linked));
        // Owner read and write, so libzip can rewrite the copy in place.
        QVERIFY(QFile::setPermissions(linked, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray web =
            QStringLiteral("http://127.0.0.1:%1/pic.png").arg(listener.serverPort()).toUtf8();
        QByteArray slide = part(linked, QStringLiteral("ppt/slides/slide3.xml"));
        QByteArray relationships = part(linked, QStringLiteral("ppt/slides/_rels/slide3.xml.rels"));
        QByteArray pictures;
        // Builds two picture shapes with ids 97 and 98, from the fourth character of the
        // relationship id (rId7 gives "9" plus '7'); each is a 914400-EMU square at the origin
        // whose blip links to an external relationship instead of embedding one.
        for (const char* id : {"rId7", "rId8"}) {
            pictures += QByteArray("<p:pic><p:nvPicPr><p:cNvPr id=\"9") + id[3] + "\" name=\"Linked " + id +
                        "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:link=\"" + id +
                        "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" "
                        "y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm><a:prstGeom "
                        "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
        }
        // The pictures are added at the end of slide 3's shape tree.
        slide.replace("</p:spTree>", pictures + "</p:spTree>");
        // Declares the relationships prefix r: on the slide's root when it is not already there.
        if (!slide.contains("xmlns:r=")) {
            slide.replace(
                "<p:sld ",
                "<p:sld xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" ");
        }
        const QByteArray image =
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\"";
        relationships.replace("</Relationships>",
                              "<Relationship Id=\"rId7\" " + image + " Target=\"" + web +
                                  "\" TargetMode=\"External\"/><Relationship Id=\"rId8\" " + image +
                                  " Target=\"file://" + QFile::encodeName(secret) +
                                  "\" TargetMode=\"External\"/></Relationships>");
        // zip_source_buffer with freep 0 only borrows slide and relationships, which stay alive
        // until zip_close reads them; ZIP_FL_OVERWRITE replaces the entries of the same name.
        zip_t* archive = zip_open(QFile::encodeName(linked).constData(), 0, nullptr);
        QVERIFY(archive);
        for (const auto& [name, content] : {std::pair{"ppt/slides/slide3.xml", &slide},
                                            std::pair{"ppt/slides/_rels/slide3.xml.rels", &relationships}}) {
            zip_source_t* source =
                zip_source_buffer(archive, content->constData(), zip_uint64_t(content->size()), 0);
            QVERIFY(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0);
        }
        QVERIFY(zip_close(archive) == 0);

        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The check must call the template unfit and name both link targets among its findings.
        const int checked = CheckTemplateCommand::run(linked, request(linked).office, outStream, errStream);
        QVERIFY2(checked == CheckTemplateCommand::kExitDoesNotFit, qPrintable(err));
        QVERIFY2(out.contains(QString::fromUtf8(web)) && out.contains(secret), qPrintable(out));
        // Whatever happens, the choice goes back to the default so later slots use the program's
        // template.
        const auto guard = qScopeGuard([&] {
            runProgram({QStringLiteral("--use-template"), QStringLiteral("default")});
        });
        // With the linked template given for one deck, the export is refused with status 1 and no
        // PDF is left.
        QCOMPARE(runProgram({QStringLiteral("--export"), m_folder.filePath(QStringLiteral("refused.pdf")),
                             QStringLiteral("--plan"), m_planFile, QStringLiteral("--template"), linked})
                     .first,
                 1);
        QVERIFY(!QFileInfo::exists(m_folder.filePath(QStringLiteral("refused.pdf"))));
        // Choosing the same template succeeds, unlike the one-off export above.
        QCOMPARE(runProgram({QStringLiteral("--use-template"), linked}).first, 0);
        const QByteArray secretSum = QCryptographicHash::hash(png, QCryptographicHash::Md5);
        // Two decks, one written directly and one with --office, named linked-0 and linked-1 after
        // the count of extra arguments.
        for (const QStringList& more : {QStringList{}, QStringList{QStringLiteral("--office")}}) {
            const QString deck = m_folder.filePath(QStringLiteral("linked-%1.pptx").arg(more.size()));
            const auto [status, progress] = runProgram(
                QStringList{QStringLiteral("--export"), deck, QStringLiteral("--plan"), m_planFile} + more);
            QVERIFY2(status == 0, qPrintable(progress));
            // Every ppt/media part of each deck must differ from the private picture's MD5.
            for (const QString& name :
                 run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), deck}).split('\n')) {
                QVERIFY2(!name.startsWith(QStringLiteral("ppt/media/")) ||
                             QCryptographicHash::hash(part(deck, name), QCryptographicHash::Md5) != secretSum,
                         qPrintable(name));
            }
        }
        // A PDF from the chosen template must also succeed.
        QCOMPARE(runProgram({QStringLiteral("--export"), m_folder.filePath(QStringLiteral("linked.pdf")),
                             QStringLiteral("--plan"), m_planFile})
                     .first,
                 0);
        // Waits 100 ms for a connection; none may have reached the listener over all the runs.
        QVERIFY(!listener.waitForNewConnection(100));
    }

    // The same tricky plan written directly and made by the office, shape by shape: the texts,
    // which paragraphs show a bullet, the run sizes, and the shrink of text that overflows.
    void directDeckMatchesOffice_data()
    {
        QTest::addColumn<int>("slide");
        QTest::addColumn<QString>("shape");
        // Each row names a slide and a shape name that must exist in both decks.
        QTest::newRow("plan title") << 1 << QStringLiteral("Plan Title");
        QTest::newRow("product line") << 1 << QStringLiteral("Product Line");
        QTest::newRow("points, sub-points, spaces before a dash") << 2 << QStringLiteral("Rectangle 98");
        // Slide 3 holds section 1's 24 lines.
        QTest::newRow("24 lines, shrunk") << 3 << QStringLiteral("Rectangle 3");
        QTest::newRow("U+2019") << 4 << QStringLiteral("Rectangle 18");
        // Slide 5 holds section 3's vertical tab and control run.
        QTest::newRow("vertical tab, control characters") << 5 << QStringLiteral("Rectangle 3");
        // Slide 6 holds section 4, stored empty, so the shape keeps the template's own text.
        QTest::newRow("no statement: the template's text") << 6 << QStringLiteral("Rectangle 3");
        QTest::newRow("empty point, bare dash, star, en dash, line end")
            << 7 << QStringLiteral("Rectangle 3");
    }

    void directDeckMatchesOffice()
    {
        QFETCH(int, slide);
        QFETCH(QString, shape);
        // trickyDeck makes each deck only when it is absent, so every row after the first reuses
        // both files.
        const QString direct = trickyDeck(QStringLiteral("direct.pptx"), false);
        const QString byOffice = trickyDeck(QStringLiteral("office.pptx"), true);
        const QList<SavedParagraph> written = savedParagraphs(direct, slide, shape);
        const QList<SavedParagraph> expected = savedParagraphs(byOffice, slide, shape);
        // The same paragraph count, so the comparison below goes paragraph by paragraph.
        QCOMPARE(written.size(), expected.size());
        // The office keeps the other control characters as escapes; a direct deck leaves them out.
        static const QRegularExpression otherControls(QStringLiteral("_x00(0[0-8cef]|1[0-9a-f])_"));
        // An empty string or "none" both count as no bullet shown.
        const auto shown = [](const QString& bullet) {
            return !bullet.isEmpty() && bullet != QStringLiteral("none");
        };
        for (qsizetype i = 0; i < written.size(); ++i) {
            // The pattern strips _x0000_ to _x0008_, _x000c_, _x000e_, _x000f_ and _x0010_ to
            // _x001f_: every escaped control except tab, LF, vertical tab and CR.
            QCOMPARE(written[i].text, QString(expected[i].text).remove(otherControls));
            // An empty paragraph shows no bullet; the office also writes none on the last one.
            if (!written[i].text.isEmpty()) {
                QCOMPARE(shown(written[i].bullet), shown(expected[i].bullet));
            }
            // Compared as sets, so the count and order of runs may differ but not their sizes.
            QCOMPARE(QSet<int>(written[i].sizes.begin(), written[i].sizes.end()),
                     QSet<int>(expected[i].sizes.begin(), expected[i].sizes.end()));
        }
        // 100000 stands for no shrink; the direct scale must be within 15 percent of the office's,
        // e.g. 62500 allows 53125 to 71875.
        const int scale = savedFontScale(direct, slide, shape);
        const int officeScale = savedFontScale(byOffice, slide, shape);
        QVERIFY2(std::abs(scale - officeScale) <= officeScale * 0.15,
                 qPrintable(QStringLiteral("%1 against the office's %2").arg(scale).arg(officeScale)));
        // Either both decks shrink the shape's text or neither does.
        QCOMPARE(scale == 100000, officeScale == 100000);
    }

    // A pipe table is one native table on every path: the header row marked, the cells exact,
    // the price column right-aligned, the points above it, all inside the body's frame.
    void tablesOnEveryPath_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<bool>("byOffice");
        // The same table through the direct writer, the office's PPTX, its own ODP and its PDF.
        QTest::newRow("pptx, direct") << QStringLiteral("tables.pptx") << false;
        QTest::newRow("pptx, office") << QStringLiteral("tables-office.pptx") << true;
        QTest::newRow("odp") << QStringLiteral("tables.odp") << true;
        QTest::newRow("pdf") << QStringLiteral("tables.pdf") << true;
    }

    void tablesOnEveryPath()
    {
        QFETCH(QString, deck);
        QFETCH(bool, byOffice);
        // Each row rewrites tables.md with the same plan.
        const QString planFile = m_folder.filePath(QStringLiteral("tables.md"));
        QFile file(planFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(PlanFile::write(tablePlan())) > 0);
        file.close();
        ExportDeckCommand::Request request = this->request(m_folder.filePath(deck));
        request.planFile = planFile;
        request.forceOffice = byOffice;
        QString messages;
        QTextStream err(&messages);
        QCOMPARE(ExportDeckCommand::run(store(), request, err), 0);
        // The short table fits, so no overflow may be reported.
        QVERIFY2(!messages.contains(QStringLiteral("overflows")), qPrintable(messages));

        const PlanSection& pricing = pricingSection();
        const QString programTemplate =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        // The frame comes from the program's template, not from the deck, so every path is judged
        // against the same place.
        const SavedRectangle frame = savedRectangle(programTemplate, pricing.slide, pricing.shapeName);
        // A word's box reaches up to its font's ascent, a little above a first line set at the top
        // of a frame without inner margin.
        const auto inside = [&](double left, double top, double right, double bottom) {
            // One point of slack on three sides and three at the top.
            return left >= frame.left - 1 && top >= frame.top - 3 && right <= frame.left + frame.width + 1 &&
                   bottom <= frame.top + frame.height + 1;
        };
        if (deck.endsWith(QStringLiteral(".pdf"))) {
            // Every word of the section lies inside the frame on its page.
            const QString boxes = run(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                       QString::number(pricing.slide), QStringLiteral("-l"),
                                       QString::number(pricing.slide), request.deck, QStringLiteral("-")});
            // Matches one word and its box in pdftotext's -bbox output, which is read for the
            // Pricing page only, its page number being its slide number.
            static const QRegularExpression word(
                QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                               "yMax=\"([\\d.]+)\">([^<]*)</word>"));
            // Expected words: the header, one word of each point and every cell split on spaces,
            // e.g. "Arco Mini" gives "Arco" and "Mini"; removeOne takes one occurrence per box
            // found.
            QStringList expected = kPricingHeader + QStringList{"Priced", "mid-range"};
            for (const QStringList& row : kPricingRows) {
                expected += row.join(QLatin1Char(' ')).split(QLatin1Char(' '));
            }
            for (auto match = word.globalMatch(boxes); match.hasNext();) {
                const auto found = match.next();
                // Words not expected, such as "Prices", are ignored; each expected word found must
                // lie inside the frame.
                if (expected.removeOne(found.captured(5))) {
                    QVERIFY2(inside(found.captured(1).toDouble(), found.captured(2).toDouble(),
                                    found.captured(3).toDouble(), found.captured(4).toDouble()),
                             qPrintable(found.captured(0)));
                }
            }
            // Every expected word must have been found.
            QCOMPARE(expected, QStringList());
            return;
        }
        QString pptx = request.deck;
        if (deck.endsWith(QStringLiteral(".odp"))) {
            // Read back through the office: it writes its own presentation as Office Open XML.
            run(QStringLiteral("/usr/lib/libreoffice/program/soffice"),
                m_personalOffice.privateProfileArguments(QStringLiteral("convert")) +
                    QStringList{QStringLiteral("--convert-to"), QStringLiteral("pptx"),
                                QStringLiteral("--outdir"), m_folder.filePath(QStringLiteral("from-odp")),
                                request.deck});
            // The converted file takes the input's base name in the from-odp folder.
            pptx = m_folder.filePath(QStringLiteral("from-odp/tables.pptx"));
        }
        const QList<SavedTable> tables = savedTables(pptx, pricing.slide);
        // Exactly one table on the Pricing slide.
        QCOMPARE(tables.size(), 1);
        const SavedTable& table = tables.first();
        // The office's own Office Open XML writer leaves the header mark out; in its own format
        // the table keeps it.
        if (!byOffice) {
            QVERIFY(table.firstRow);
        } else if (deck.endsWith(QStringLiteral(".odp"))) {
            QVERIFY(part(request.deck, QStringLiteral("content.xml"))
                        .contains("table:use-first-row-styles=\"true\""));
        }
        QCOMPARE(table.gridColumns, 4);
        // Header plus the three data rows, cell for cell.
        QCOMPARE(table.rows, QList<QStringList>{kPricingHeader} + kPricingRows);
        // Rows 1 to 3 are data rows, and column 3, Price, must be right-aligned; the header row is
        // not checked.
        for (int row = 1; row < 4; ++row) {
            QCOMPARE(table.aligned[row][3], QStringLiteral("r"));
        }
        const QList<SavedParagraph> points = savedParagraphs(pptx, pricing.slide, pricing.shapeName);
        QVERIFY(points.size() >= 2);
        QCOMPARE(points[0].text, QStringLiteral("Priced against the lamps buyers compare us with"));
        // The sub-point comes back tab-prefixed, as checkPptx expects of sub-points.
        QCOMPARE(points[1].text, QStringLiteral("\t- Lumen sits mid-range"));
        const SavedRectangle body = savedRectangle(pptx, pricing.slide, pricing.shapeName);
        // The body's bottom must sit above the table's top, with half a point of slack.
        QVERIFY2(body.top + body.height <= table.rectangle.top + 0.5, "the table lies under the points");
        const SavedRectangle& t = table.rectangle;
        QVERIFY(inside(t.left, t.top, t.left + t.width, t.top + t.height));
        // The point below the table looks like the points above it: bullet, its colour, size and
        // the text's colour.
        const QString slideXml =
            QString::fromUtf8(part(pptx, QStringLiteral("ppt/slides/slide%1.xml").arg(pricing.slide)));
        const QString pointLook = paragraphLook(slideXml, QStringLiteral("Priced against"));
        // The look string begins with the bullet character.
        QVERIFY2(pointLook.startsWith(kBullet), qPrintable(pointLook));
        // Bullet, bullet colour, size and text colour of the closing line must equal those of the
        // first point.
        QCOMPARE(paragraphLook(slideXml, QStringLiteral("Prices include tax.")), pointLook);
        if (byOffice) {
            // The header is drawn bold in white on the theme's first accent.
            const QString header = slideXml.section(QStringLiteral("<a:tc>"), 1, 1);
            // The header cell is the text after the first "<a:tc>" up to the second.
            QVERIFY2(header.contains(QLatin1String("b=\"1\"")), qPrintable(header));
            QVERIFY2(header.contains(QLatin1String("<a:srgbClr val=\"4f81bd\"/>"), Qt::CaseInsensitive),
                     qPrintable(header));
            return;
        }
        // From here on only the direct deck remains.
        checkSchema(pptx, pricing.slide);
        // The table touches its own slide only: every other part is the same as in the deck of the
        // same plan without it.
        ExportDeckCommand::Request plain = this->request(m_folder.filePath(QStringLiteral("no-tables.pptx")));
        // The error stream is reused; only the status matters here.
        QCOMPARE(ExportDeckCommand::run(store(), plain, err), 0);
        const QString pricingPart = QStringLiteral("ppt/slides/slide%1.xml").arg(pricing.slide);
        for (const QString& name : run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), pptx})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Every part equals the plain deck's except the Pricing slide, which must differ; the
            // part names are read from the table deck only.
            QVERIFY2((part(pptx, name) == part(plain.deck, name)) == (name != pricingPart), qPrintable(name));
        }
    }

    // A table too long for its slide even at the smallest type is written whole, and the command
    // line names the slide.
    void overflowingTableIsWrittenAndNamed()
    {
        Plan tall = plan();
        QStringList lines{QStringLiteral("| Item | Cost |"), QStringLiteral("|---|---:|")};
        // 200 data rows plus the header give the 201 rows read back.
        for (int row = 1; row <= 200; ++row) {
            lines << QStringLiteral("| Part %1 | %1.00 |").arg(row);
        }
        tall.statements[pricingSection().key] = lines.join(QStringLiteral("\r\n"));
        const QString planFile = m_folder.filePath(QStringLiteral("tall.md"));
        QFile file(planFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(PlanFile::write(tall)) > 0);
        file.close();
        ExportDeckCommand::Request request = this->request(m_folder.filePath(QStringLiteral("tall.pptx")));
        request.planFile = planFile;
        QString messages;
        QTextStream err(&messages);
        QCOMPARE(ExportDeckCommand::run(store(), request, err), 0);
        // The warning names the slide and caption, yet the status is 0 and the table is saved
        // whole.
        QVERIFY2(
            messages.contains(QStringLiteral("slide %1 (Pricing) overflows").arg(pricingSection().slide)),
            qPrintable(messages));
        const QList<SavedTable> tables = savedTables(request.deck, pricingSection().slide);
        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables.first().rows.size(), 201);
        // The last row proves that nothing was cut off.
        QCOMPARE(tables.first().rows.last(), (QStringList{"Part 200", "200.00"}));
    }

    // Distribution's table as a pie, Schedule's as a timeline and a Pricing chart with an "n/a"
    // cell, on every path: a chart whose data is the table's, the timeline's shapes in row order
    // inside the frame, the table in place of the chart it could not be. The direct path's chart
    // part has its workbook and validates, and the office reads its data back; the office's chart
    // and markers take the template's own accent colour.
    void chartsAndATimelineOnEveryPath_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<bool>("byOffice");
        QTest::addColumn<QString>("accent");
        QTest::newRow("pptx, direct") << QStringLiteral("charts.pptx") << false << QString();
        QTest::newRow("pptx, office") << QStringLiteral("charts-office.pptx") << true << QString();
        QTest::newRow("odp") << QStringLiteral("charts.odp") << true << QString();
        QTest::newRow("pdf") << QStringLiteral("charts.pdf") << true << QString();
        // A template whose theme's first accent is set to c00080; that colour must appear in both
        // the chart and the timeline.
        QTest::newRow("pptx, office, a template of other accents")
            << QStringLiteral("charts-accent.pptx") << true << QStringLiteral("c00080");
    }

    void chartsAndATimelineOnEveryPath()
    {
        QFETCH(QString, deck);
        QFETCH(bool, byOffice);
        QFETCH(QString, accent);
        const PlanSection& distribution = sectionCalled("Distribution");
        const PlanSection& schedule = sectionCalled("Schedule");
        const QString planFile = m_folder.filePath(QStringLiteral("charts.md"));
        QFile file(planFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(PlanFile::write(chartPlan())) > 0);
        file.close();
        ExportDeckCommand::Request request = this->request(m_folder.filePath(deck));
        request.planFile = planFile;
        request.forceOffice = byOffice;
        // A fresh copy of the program's template has its theme1.xml accent1 colour replaced by a
        // pattern.
        if (!accent.isEmpty()) {
            request.templateFile = m_folder.filePath(QStringLiteral("accented.pptx"));
            QFile::remove(request.templateFile);
            QVERIFY(QFile::copy(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") +
                                    QStringLiteral("/marketing_plan.pptx"),
                                request.templateFile));
            QVERIFY(replaceInPart(request.templateFile, QStringLiteral("ppt/theme/theme1.xml"),
                                  QStringLiteral("<a:accent1><a:srgbClr val=\"[0-9a-fA-F]+\"/>"),
                                  QStringLiteral("<a:accent1><a:srgbClr val=\"%1\"/>").arg(accent)));
        }
        QString messages;
        QTextStream err(&messages);
        QCOMPARE(ExportDeckCommand::run(store(), request, err), 0);
        QVERIFY2(
            messages.contains(QStringLiteral("(Pricing): line 5, \"Chart: column\": row 2, cell \"Cost\": "
                                             "\"n/a\" is not a number")),
            qPrintable(messages));
        // The pie and the timeline must both have been made.
        QVERIFY2(!messages.contains(QLatin1String("could not be made")), qPrintable(messages));

        const QString programTemplate =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        // Schedule's frame from the program's template serves for the accent row too, whose copy
        // differs only in its theme.
        const SavedRectangle frame = savedRectangle(programTemplate, schedule.slide, schedule.shapeName);
        // A point check with one point of slack: both corners of each word in the PDF, the
        // top-left of each marker in PPTX.
        const auto inside = [&](double x, double y) {
            return x >= frame.left - 1 && y >= frame.top - 1 && x <= frame.left + frame.width + 1 &&
                   y <= frame.top + frame.height + 1;
        };
        if (deck.endsWith(QStringLiteral(".pdf"))) {
            // The pie is drawn with its shares, every word of the timeline inside the frame.
            const QString pie = pageText(request.deck, distribution.slide, false);
            // The pie's page must show its shares and some category labels.
            for (const char* label : {"40%", "35%", "15%", "10%", "Retail", "Partners"}) {
                QVERIFY2(pie.contains(QLatin1String(label)), label);
            }
            // Words of both lists, e.g. "Month 1-3" gives "Month" and "1-3".
            QStringList expected =
                (kTimelineWhen + kTimelineWhat).join(QLatin1Char(' ')).split(QLatin1Char(' '));
            const QString boxes = pageText(request.deck, schedule.slide, true);
            static const QRegularExpression word(
                QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                               "yMax=\"([\\d.]+)\">([^<]*)</word>"));
            for (auto match = word.globalMatch(boxes); match.hasNext();) {
                const auto found = match.next();
                if (expected.removeOne(found.captured(5))) {
                    QVERIFY2(inside(found.captured(1).toDouble(), found.captured(2).toDouble()) &&
                                 inside(found.captured(3).toDouble(), found.captured(4).toDouble()),
                             qPrintable(found.captured(0)));
                }
            }
            // Every timeline word must have been found inside the frame.
            QCOMPARE(expected, QStringList());
            return;
        }
        QString pptx = request.deck;
        if (deck.endsWith(QStringLiteral(".odp"))) {
            run(QStringLiteral("/usr/lib/libreoffice/program/soffice"),
                m_personalOffice.privateProfileArguments(QStringLiteral("convert")) +
                    QStringList{QStringLiteral("--convert-to"), QStringLiteral("pptx"),
                                QStringLiteral("--outdir"), m_folder.filePath(QStringLiteral("from-odp")),
                                request.deck});
            // The converted file takes the input's base name in the from-odp folder.
            pptx = m_folder.filePath(QStringLiteral("from-odp/charts.pptx"));
        }
        // Pricing keeps its one table because of the "n/a" cell.
        QCOMPARE(savedTables(pptx, pricingSection().slide).size(), 1);

        // The pie: one chart of four slices with the table's names and values.
        QCOMPARE(savedTables(pptx, distribution.slide).size(), 0);
        // The chart part on Distribution's slide must hold exactly one pie.
        const QString chart = savedChartPart(pptx, distribution.slide);
        QCOMPARE(chart.count(QLatin1String("<c:pieChart>")), 1);
        QCOMPARE(cachedChartValues(chart, QStringLiteral("c:cat")),
                 (QStringList{"Retail", "Online", "Direct", "Partners"}));
        QCOMPARE(cachedChartValues(chart, QStringLiteral("c:val")), (QStringList{"40", "35", "15", "10"}));
        // The notes on the pie's slide survive the chart.
        QVERIFY(
            savedNotesPart(pptx, distribution.slide).contains(QLatin1String("Retail first, then online.")));

        // The timeline: five markers left to right inside the frame, every text on the slide.
        const QString timeline =
            QString::fromUtf8(part(pptx, QStringLiteral("ppt/slides/slide%1.xml").arg(schedule.slide)));
        // A marker is an ellipse; its offset and extent are read just before its preset geometry.
        static const QRegularExpression marker(
            QStringLiteral("<a:off x=\"(-?\\d+)\" y=\"(-?\\d+)\"/><a:ext cx=\"(\\d+)\" "
                           "cy=\"(\\d+)\"/></a:xfrm><a:prstGeom prst=\"ellipse\">"));
        QList<double> xs;
        for (auto match = marker.globalMatch(timeline); match.hasNext();) {
            const auto found = match.next();
            // Offsets are in EMU, 12700 to a point, e.g. 1270000 gives 100 points, to compare with
            // the frame in points.
            const double x = found.captured(1).toDouble() / 12700;
            const double y = found.captured(2).toDouble() / 12700;
            QVERIFY(inside(x, y));
            // Offsets strictly increase, so the markers follow row order left to right.
            QVERIFY2(xs.isEmpty() || x > xs.last(), "markers in row order, left to right");
            xs.append(x);
        }
        // Five markers, one per row.
        QCOMPARE(xs.size(), 5);
        for (const QString& text : kTimelineWhen + kTimelineWhat) {
            QVERIFY2(timeline.contains(QStringLiteral("<a:t>%1</a:t>").arg(text)), qPrintable(text));
        }
        // The chart line leaves no "Timeline" text on the slide.
        QVERIFY(!timeline.contains(QLatin1String("Timeline")));
        // The timeline's shapes sit in exactly one group.
        QCOMPARE(timeline.count(QLatin1String("<p:grpSp>")), 1);
        if (!accent.isEmpty()) {
            const QString colour = QStringLiteral("<a:srgbClr val=\"%1\"").arg(accent);
            // The colour is compared without regard to case.
            QVERIFY2(chart.contains(colour, Qt::CaseInsensitive), "the first slice in the template's accent");
            QVERIFY2(timeline.contains(colour, Qt::CaseInsensitive), "the markers in the template's accent");
        }
        // The office paths end here; the rest checks the direct writer.
        if (byOffice) {
            return;
        }

        // Written directly: percentages on the slices, the data as a workbook, valid parts.
        QCOMPARE(chart.count(QLatin1String("<c:dPt>")), 4);
        // Each of the four slices has its own data point, and percentages are shown on the slices.
        QVERIFY(chart.contains(QLatin1String("<c:showPercent val=\"1\"/>")));
        // The only chart part, chart1, links to its embedded workbook, and the content types list
        // it.
        QVERIFY(part(pptx, QStringLiteral("ppt/charts/_rels/chart1.xml.rels"))
                    .contains("../embeddings/chartData1.xlsx"));
        QVERIFY(part(pptx, QStringLiteral("[Content_Types].xml")).contains("/ppt/charts/chart1.xml"));
        // The embedded workbook is copied out to a file so part() can unzip it in turn.
        const QString workbook = m_folder.filePath(QStringLiteral("chartData1.xlsx"));
        QFile sheetFile(workbook);
        QVERIFY(sheetFile.open(QIODevice::WriteOnly) &&
                sheetFile.write(part(pptx, QStringLiteral("ppt/embeddings/chartData1.xlsx"))) > 0);
        sheetFile.close();
        const QByteArray strings = part(workbook, QStringLiteral("xl/sharedStrings.xml"));
        const QByteArray cells = part(workbook, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(strings.contains("Channel") && strings.contains("Retail") && strings.contains("Partners"));
        // The workbook holds the channel names as shared strings and the shares as numbers.
        QVERIFY(cells.contains("<v>40</v>") && cells.contains("<v>35</v>") && cells.contains("<v>10</v>"));
        checkSchema(pptx, distribution.slide);
        checkSchema(pptx, schedule.slide);

        // The office reads the pie's data as the table's four values.
        run(QStringLiteral("/usr/lib/libreoffice/program/soffice"),
            m_personalOffice.privateProfileArguments(QStringLiteral("convert")) +
                QStringList{QStringLiteral("--convert-to"), QStringLiteral("odp"), QStringLiteral("--outdir"),
                            m_folder.filePath(QStringLiteral("from-charts")), pptx});
        // The office's ODP keeps each chart in its own "Object ..." folder; their content.xml
        // parts are gathered.
        const QString odp = m_folder.filePath(QStringLiteral("from-charts/charts.odp"));
        const QString objects = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), odp});
        QByteArray data;
        for (const QString& name : objects.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (name.startsWith(QLatin1String("Object ")) && name.endsWith(QLatin1String("/content.xml"))) {
                data += part(odp, name);
            }
        }
        // Each share must come back as a cell value.
        for (const char* value :
             {"office:value=\"40\"", "office:value=\"35\"", "office:value=\"15\"", "office:value=\"10\""}) {
            QVERIFY2(data.contains(value), value);
        }
    }

    // Every kind of deck carries the notes, text for text, on exactly the slides that have them,
    // and one custom show per audience; the office reads them back from the saved file.
    void notesAndShowsInEveryDeck_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<bool>("byOffice");
        QTest::newRow("pptx written directly") << QStringLiteral("notes-direct.pptx") << false;
        QTest::newRow("pptx by the office") << QStringLiteral("notes-office.pptx") << true;
        // The PDF is left out: its notes cannot be read back through the office.
        QTest::newRow("odp") << QStringLiteral("notes.odp") << true;
    }

    void notesAndShowsInEveryDeck()
    {
        QFETCH(QString, deck);
        QFETCH(bool, byOffice);
        ExportDeckCommand::Request request = this->request(m_folder.filePath(deck));
        // notesPlanFile writes notes.md once per run and reuses it.
        request.planFile = notesPlanFile();
        request.forceOffice = byOffice;
        QString messages;
        QTextStream err(&messages);
        QVERIFY2(ExportDeckCommand::run(store(), request, err) == 0, qPrintable(messages));

        // Reopened through the personal office; the guard closes every document it opened,
        // whatever the checks do.
        const auto presentation = m_personalOffice.automation()->create()->open(request.deck);
        const auto closeAll = qScopeGuard([this] { m_personalOffice.closeAllDocuments(); });
        const Plan written = notesPlan();
        // Slides 2 to 17 map to sections 0 to 15; a slide without notes must read back empty.
        for (int slide = 2; slide <= 17; ++slide) {
            const auto notes = written.notes.find(PlanSections::all()[slide - 2].notesKey);
            QCOMPARE(notesOf(*presentation, slide), notes == written.notes.end() ? QString() : notes->second);
        }
        // One custom show per audience, slide 1 first.
        QCOMPARE(presentation->namedSlideShows(),
                 (std::vector<om::NamedSlideShow>{{"Board", {1, 2, 12}}, {"Sales", {1, 12, 13, 17}}}));
    }

    // A deck for one audience holds its slides alone, in its order; an unknown name is refused
    // with the known ones. The handout has the notes beneath their slide.
    void audienceDecksAndHandout()
    {
        ExportDeckCommand::Request request = this->request(m_folder.filePath(QStringLiteral("board.pptx")));
        request.planFile = notesPlanFile();
        // Lower-case "board" still selects "Board".
        request.audience = QStringLiteral("board");
        QString messages;
        QTextStream err(&messages);
        QVERIFY2(ExportDeckCommand::run(store(), request, err) == 0, qPrintable(messages));
        {
            const auto presentation = m_personalOffice.automation()->create()->open(request.deck);
            const auto closeAll = qScopeGuard([this] { m_personalOffice.closeAllDocuments(); });
            // Three slides: the title and sections 0 and 10; the third carries section 10's notes.
            QCOMPARE(presentation->slideCount(), 3);
            QCOMPARE(notesOf(*presentation, 3), notesPlan().notes.at(PlanSections::all()[10].notesKey));
            // A deck for one audience holds no custom shows.
            QVERIFY(presentation->namedSlideShows().empty());
        }

        request.deck = m_folder.filePath(QStringLiteral("reordered.pdf"));
        request.audience = QStringLiteral("Sales");
        // Sales gives four pages, in the audience's order.
        QVERIFY2(ExportDeckCommand::run(store(), request, err) == 0, qPrintable(messages));
        QVERIFY(
            run(QStringLiteral("pdfinfo"), {request.deck}).contains(QRegularExpression("Pages:\\s+4\\n")));

        request.deck = m_folder.filePath(QStringLiteral("nobody.pdf"));
        request.audience = QStringLiteral("Partners");
        messages.clear();
        // The unknown name gets its own status; the message lists the known names and no file is
        // written.
        QCOMPARE(ExportDeckCommand::run(store(), request, err), ExportDeckCommand::kExitUnknownAudience);
        QVERIFY2(messages.contains(
                     QStringLiteral("no audience \"Partners\"; its audiences are \"Board\", \"Sales\"")),
                 qPrintable(messages));
        QVERIFY(!QFile::exists(request.deck));

        request.deck = m_folder.filePath(QStringLiteral("handout.pdf"));
        request.audience.clear();
        // The handout's page 12 must hold both the slide's text and its notes.
        request.notesPages = true;
        QVERIFY2(ExportDeckCommand::run(store(), request, err) == 0, qPrintable(messages));
        const QString pricingPage = run(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-f"), QStringLiteral("12"), QStringLiteral("-l"),
                                         QStringLiteral("12"), request.deck, QStringLiteral("-")});
        QVERIFY2(pricingPage.contains(QStringLiteral("Then the price per cup.")), qPrintable(pricingPage));
        QVERIFY(pricingPage.contains(QStringLiteral("Point 10 of the plan")));
    }

    // The direct deck is one the office opens and any XML reader reads, and the same plan and
    // template give the same bytes. A team's template keeps its extra slide and shape as they are.
    void directDeckOpensInTheOffice_data()
    {
        QTest::addColumn<bool>("teamTemplate");
        QTest::newRow("the program's template") << false;
        QTest::newRow("a template with an extra slide and shape") << true;
    }

    void directDeckOpensInTheOffice()
    {
        QFETCH(bool, teamTemplate);
        const QString programTemplate =
            qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
        // The team's template is made fresh each time; otherwise the program's template is read in
        // place.
        const QString templateFile =
            teamTemplate ? m_folder.filePath(QStringLiteral("extras.pptx")) : programTemplate;
        if (teamTemplate) {
            // addSlideAndNote runs inside the personal office.
            m_personalOffice.saveAlteredCopy(programTemplate, templateFile, addSlideAndNote);
        }
        QStringList decks;
        // Two exports of the same plan and template, both written directly.
        for (const QString& name : {QStringLiteral("first.pptx"), QStringLiteral("second.pptx")}) {
            ExportDeckCommand::Request request = this->request(m_folder.filePath(name));
            request.planFile = trickyPlanFile();
            request.templateFile = templateFile;
            QString messages;
            QTextStream err(&messages);
            QVERIFY2(ExportDeckCommand::run(store(), request, err) == 0, qPrintable(messages));
            // A message naming the office would mean the direct path fell back to it.
            QVERIFY2(!messages.contains(QStringLiteral("LibreOffice")), qPrintable(messages));
            decks.append(request.deck);
        }
        // Both runs must give the same bytes.
        QCOMPARE(readFile(decks[1]), readFile(decks[0]));
        if (!teamTemplate) {
            // A plan without tables or charts gives the deck it gave before tables and charts
            // could be written (checked against that program's deck, byte for byte). A change
            // of the template or of how text is written changes it: look at the new deck, then
            // take its digest.
            ExportDeckCommand::Request plain = this->request(m_folder.filePath(QStringLiteral("plain.pptx")));
            plain.templateFile = templateFile;
            QString messages;
            QTextStream err(&messages);
            QVERIFY2(ExportDeckCommand::run(store(), plain, err) == 0, qPrintable(messages));
            // The hex SHA-256 of the whole plain deck.
            QCOMPARE(QCryptographicHash::hash(readFile(plain.deck), QCryptographicHash::Sha256).toHex(),
                     QByteArray("745bba9c9cddc48ae0ecc1d864c1f86cca17a414eb540b7ba0a7a0121e031755"));
        }

        // The deck holds exactly the template's part names, in the same order.
        const QStringList parts = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), decks[0]})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(parts, run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), templateFile})
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        // Slides 1 to 17 are filled; slide 18 of the team's template falls outside the pattern, so
        // it must stay byte for byte like every other part.
        static const QRegularExpression filledSlide(QStringLiteral("^ppt/slides/slide([1-9]|1[0-7])\\.xml$"));
        for (const QString& name : parts) {
            const QByteArray content = part(decks[0], name);
            if (name.endsWith(QStringLiteral(".xml")) || name.endsWith(QStringLiteral(".rels"))) {
                // Every XML and relationships part must parse to its end without an error.
                QXmlStreamReader xml(content);
                while (!xml.atEnd()) {
                    xml.readNext();
                }
                QVERIFY2(!xml.hasError(), qPrintable(name + QStringLiteral(": ") + xml.errorString()));
            }
            if (!filledSlide.match(name).hasMatch()) {
                QVERIFY2(content == part(templateFile, name), qPrintable(name));
            }
        }
        if (teamTemplate) {
            const QByteArray note = this->part(templateFile, QStringLiteral("ppt/slides/slide2.xml"));
            // Looks back from name="Note" to the <p:sp> that opens it and forward to its </p:sp>;
            // the slice leaves the closing tag out.
            const qsizetype start = note.lastIndexOf("<p:sp>", note.indexOf("name=\"Note\""));
            const QByteArray shape = note.mid(start, note.indexOf("</p:sp>", start) - start);
            QVERIFY(!shape.isEmpty());
            QVERIFY(this->part(decks[0], QStringLiteral("ppt/slides/slide2.xml")).contains(shape));
        }

        // The office converts it, every slide.
        const QStringList arguments = m_personalOffice.privateProfileArguments(QStringLiteral("convert")) +
                                      QStringList{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                                  QStringLiteral("--outdir"), m_folder.path(), decks[0]};
        run(QStringLiteral("/usr/lib/libreoffice/program/soffice"), arguments);
        // 17 pages, or 18 with the team's extra slide.
        QVERIFY(
            run(QStringLiteral("pdfinfo"), {m_folder.filePath(QStringLiteral("first.pdf"))})
                .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(teamTemplate ? 18 : 17))));
    }

private:
    QProcessEnvironment programEnvironment() const
    {
        // The three XDG folders point into the test folder, so the program's settings, cache and
        // chosen template are its own, apart from the user's and from store().
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            environment.insert(QString::fromLatin1(folder),
                               m_folder.filePath(QStringLiteral("program-") + QString::fromLatin1(folder)));
        }
        return environment;
    }

    // The program itself; its exit status and what it said on standard error.
    std::pair<int, QString> runProgram(const QStringList& arguments) const
    {
        // Waits up to five minutes; standard output is not read.
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/deckwright"),
                      arguments);
        program.waitForFinished(300000);
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
    }

    static QByteArray part(const QString& pptx, const QString& name)
    {
        QProcess unzip;
        // unzip reads names as patterns, where "[" opens a set.
        unzip.start(
            QStringLiteral("unzip"),
            {QStringLiteral("-p"), pptx, QString(name).replace(QLatin1Char('['), QStringLiteral("[[]"))});
        // Escaping makes "[Content_Types].xml" into "[[]Content_Types].xml", which unzip matches
        // literally.
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    }

    // A page's text, or its words with their boxes.
    static QString pageText(const QString& pdf, int page, bool boxes)
    {
        // -f and -l name the same page, so only that page is printed.
        QStringList arguments{
            QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
            QStringLiteral("-")};
        if (boxes) {
            arguments.prepend(QStringLiteral("-bbox"));
        }
        return run(QStringLiteral("pdftotext"), arguments);
    }

    // The slide validates against the Office Open XML schemas, read as a reader that knows only
    // the standard's namespaces reads it: markup-compatibility choices resolved to their fallback.
    void checkSchema(const QString& pptx, int slide)
    {
        // The schemas are looked up beside the source tree; without them the check is skipped.
        const QString schema = qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                               QStringLiteral("/../shared/ooxml-schemas/all.xsd");
        if (!QFile::exists(schema)) {
            QSKIP("The Office Open XML schemas are not beside the project.");
        }
        // Non-greedy, so each AlternateContent is replaced by its own Fallback's content and the
        // Choice is dropped; DotMatchesEverythingOption lets a match span lines.
        static const QRegularExpression choice(
            QStringLiteral("<mc:AlternateContent>.*?<mc:Fallback>(.*?)</mc:Fallback></mc:AlternateContent>"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString xml = QString::fromUtf8(part(pptx, QStringLiteral("ppt/slides/slide%1.xml").arg(slide)))
                                .replace(choice, QStringLiteral("\\1"));
        // Written to one file that each call overwrites.
        const QString resolved = m_folder.filePath(QStringLiteral("slide-resolved.xml"));
        QFile out(resolved);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) > 0);
        out.close();
        QProcess lint;
        // A zero exit from xmllint means the slide validates.
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, resolved});
        QVERIFY(lint.waitForFinished(60000));
        QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
    }

    // A team's own touches: a copy of the last slide after it, and a note on slide 2.
    static void addSlideAndNote(const TestOffice::Document& document)
    {
        namespace uno = css::uno;
        // Index 16 is the 17th slide, the program template's last; duplicate() adds the copy after
        // it, giving 18.
        const uno::Reference<css::drawing::XDrawPagesSupplier> supplier(document, uno::UNO_QUERY_THROW);
        const uno::Reference<css::container::XIndexAccess> pages(supplier->getDrawPages(),
                                                                 uno::UNO_QUERY_THROW);
        uno::Reference<css::drawing::XDrawPageDuplicator>(document, uno::UNO_QUERY_THROW)
            ->duplicate(uno::Reference<css::drawing::XDrawPage>(pages->getByIndex(16), uno::UNO_QUERY_THROW));
        const uno::Reference<css::drawing::XShape> note(
            uno::Reference<css::lang::XMultiServiceFactory>(document, uno::UNO_QUERY_THROW)
                ->createInstance(rtl::OUString("com.sun.star.drawing.TextShape")),
            uno::UNO_QUERY_THROW);
        // The text shape goes onto index 1, slide 2, named Note, and its text is later found in
        // the deck's slide2.xml.
        uno::Reference<css::drawing::XShapes>(pages->getByIndex(1), uno::UNO_QUERY_THROW)->add(note);
        uno::Reference<css::container::XNamed>(note, uno::UNO_QUERY_THROW)->setName(rtl::OUString("Note"));
        uno::Reference<css::text::XTextRange>(note, uno::UNO_QUERY_THROW)
            ->setString(rtl::OUString("Kept as the team wrote it"));
    }

    QString trickyPlanFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("tricky.md"));
        QFile file(path);
        // Written only when absent, so the first call's content serves the rest of the run; a
        // failed open still returns the path.
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(PlanFile::write(trickyPlan()));
        }
        return path;
    }

    QString notesPlanFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("notes.md"));
        QFile file(path);
        // Written only when absent, like trickyPlanFile.
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(PlanFile::write(notesPlan()));
        }
        return path;
    }

    // The tricky plan's deck, made once per way.
    QString trickyDeck(const QString& name, bool byOffice)
    {
        ExportDeckCommand::Request request = this->request(m_folder.filePath(name));
        request.planFile = trickyPlanFile();
        request.forceOffice = byOffice;
        // Exported only when the file is absent; a failed export only warns, and the comparisons
        // then fail on the missing deck.
        if (!QFile::exists(request.deck)) {
            QString messages;
            QTextStream err(&messages);
            if (ExportDeckCommand::run(store(), request, err) != 0) {
                qWarning("%s", qPrintable(messages));
            }
        }
        return request.deck;
    }

    SettingsStore& store()
    {
        // Made on first use, under config/ in the test folder.
        if (!m_store) {
            m_store =
                std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("config/settings.sqlite")));
        }
        return *m_store;
    }

    ExportDeckCommand::Request request(const QString& deck) const
    {
        // Defaults that slots change as needed: the deck, the default plan, the program's folder
        // from the environment and an office profile in the test folder.
        ExportDeckCommand::Request request;
        request.deck = deck;
        request.planFile = m_planFile;
        request.programFolder = qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR");
        request.office.profileFolder = m_folder.filePath(QStringLiteral("cache/office-profile"));
        return request;
    }

    // Each statement line is a paragraph of its shape: points bulleted at 24 points, sub-points
    // tab-indented at 22 points without a bullet; slide 1 holds the product line and title.
    void checkPptx(const QString& path)
    {
        const Plan written = plan();
        for (int section = 0; section < 16; ++section) {
            const auto statement = written.statements.find(keyOf(section));
            // Absent and empty statements are skipped; section 1's guidance text is checked like
            // any other.
            if (statement == written.statements.end() || statement->second.isEmpty()) {
                continue;
            }
            const QList<SavedParagraph> saved = savedParagraphs(path, PlanSections::all()[section].slide,
                                                                PlanSections::all()[section].shapeName);
            const QStringList lines = statement->second.split(QStringLiteral("\r\n"));
            // At least one paragraph per line; more may follow.
            QVERIFY2(saved.size() >= lines.size(), qPrintable(QString::number(section)));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // A sub-point is a line whose trimmed text starts with '-', so "  - spaced" counts
                // and is expected as a tab followed by the line with its spaces.
                const bool subPoint = lines[i].trimmed().startsWith(QLatin1Char('-'));
                QCOMPARE(saved[i].text, subPoint ? QStringLiteral("\t") + lines[i] : lines[i]);
                if (subPoint) {
                    QVERIFY(saved[i].bullet != kBullet);
                } else {
                    QCOMPARE(saved[i].bullet, kBullet);
                }
                // Sizes are in hundredths of a point: 2400 is 24 points.
                for (const int size : saved[i].sizes) {
                    QCOMPARE(size, subPoint ? 2200 : 2400);
                }
            }
        }
        const QString slide1 = run(QStringLiteral("unzip"),
                                   {QStringLiteral("-p"), path, QStringLiteral("ppt/slides/slide1.xml")});
        // Slide 1 holds the title and the product line, whose first word and trailing space are
        // checked.
        QVERIFY(slide1.contains(QStringLiteral("Launch 2027")));
        QVERIFY(slide1.contains(QStringLiteral("Orbit Kettle ")));
    }

    // Every file of the run lives here and is removed with the object.
    QTemporaryDir m_folder;
    QString m_planFile;
    // Made by store() on first use.
    std::unique_ptr<SettingsStore> m_store;
    // The office started in initTestCase, standing for the user's own; slots check that exports
    // leave it running, and use it to alter templates and reopen decks.
    TestOffice m_personalOffice;
};

// Text is fitted with the fonts' layout, which takes a GUI application, as in the program.
DECKWRIGHT_GUI_TEST_MAIN(TestDeckExport)
#include "test_deck_export.moc"
