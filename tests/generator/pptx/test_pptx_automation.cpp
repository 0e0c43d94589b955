// The presentation-file backend without an office: what its text holds after the text
// placement, what a run of text may carry into the XML, and which templates it takes.

#include "generator/Pause.h"
#include "generator/TextPlacement.h"
#include "generator/pptx/PackageBudget.h"
#include "generator/pptx/PptxAutomation.h"
#include "generator/pptx/PptxPackage.h"
#include "generator/pptx/ShapeTextXml.h"
#include "generator/pptx/TextFit.h"
#include "support/FakeObjectModel.h"
#include "support/Files.h"
#include "support/GuiTestMain.h"
#include "support/PptxReader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <zip.h>

using namespace deckwright;
using deckwright::test::readFile;

namespace {

QString programTemplate()
{
    // Reads the folder from DECKWRIGHT_PROGRAM_DIR, which must be set for these tests.
    return qEnvironmentVariable("DECKWRIGHT_PROGRAM_DIR") + QStringLiteral("/marketing_plan.pptx");
}

// The program's template at path with an entry replaced or added; mode, when given, becomes the
// entry's Unix file type and permissions.
bool templateWith(const QString& path, const char* entry, const QByteArray& content, zip_uint32_t mode = 0)
{
    // QFile::copy does not overwrite, so any earlier file at path is removed first.
    QFile::remove(path);
    // The copy is made owner read-write so libzip can rewrite it whatever permissions it came
    // with.
    if (!QFile::copy(programTemplate(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        return false;
    }
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, nullptr);
    // At least one byte is allocated so an empty content still gets a buffer; the final 1 passed
    // to zip_source_buffer hands it to libzip, which frees it.
    void* bytes = std::malloc(size_t(std::max<qsizetype>(1, content.size())));
    std::memcpy(bytes, content.constData(), size_t(content.size()));
    zip_source_t* source = zip_source_buffer(archive, bytes, zip_uint64_t(content.size()), 1);
    // ZIP_FL_OVERWRITE replaces an entry of the same name or adds a new one; ZIP_FL_ENC_RAW stores
    // the name as given, so names such as "../up.xml" or "/etc/cron.d/x" go in unchanged.
    const zip_int64_t index = zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
    if (mode != 0) {
        // The Unix mode goes in the upper 16 bits of the external attributes; S_IFLNK | 0777 makes
        // the entry a symbolic link whose content is its target.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    // libzip writes the changes only in zip_close; a negative index means the entry was not added.
    return index >= 0 && zip_close(archive) == 0;
}

// Wraps body in a minimal slide root with the a and p namespaces; callers that write their own
// prolog pass an empty declaration.
QByteArray slideOf(const QByteArray& body,
                   const QByteArray& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
    return declaration +
           "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>" +
           body + "</p:spTree></p:cSld></p:sld>";
}

// Called with "-Z1" to list entry names, one per line.
QByteArray unzipped(const QString& pptx, const QStringList& arguments)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), arguments + QStringList{pptx});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// xmllint's verdict on one part against the Office Open XML schemas; empty when it is valid.
QString schemaErrors(const QString& pptx, const QString& part, const QTemporaryDir& folder)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), pptx, QString(part).replace(QLatin1Char('['), QStringLiteral("[[]"))});
    unzip.waitForFinished(30000);
    const QString file = folder.filePath(QStringLiteral("part.xml"));
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(unzip.readAllStandardOutput());
    out.close();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                                               QStringLiteral("/../shared/ooxml-schemas/all.xsd"),
                                           file});
    lint.waitForFinished(60000);
    // The part's name goes in front of xmllint's errors so a failed check names the part.
    return lint.exitCode() == 0
               ? QString()
               : part + QStringLiteral(": ") + QString::fromUtf8(lint.readAllStandardError());
}

QString notesOf(om::Presentation& presentation, int slide)
{
    return presentation.slide(slide)->notesPage()->bodyPlaceholder()->textFrame()->textRange()->text();
}

} // namespace

class TestPptxAutomation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The pause hook ignores every request.
        LessonPlan::setPauseHook([](float) {});
    }

    // The same lines placed in the file and in the fake office read back the same, paragraph by
    // paragraph, and the saved shape holds them with their bullets, sizes and looks, each
    // paragraph as "bullet|text|sizes of its runs|looks of its runs".
    void placementReadsAsInTheOffice_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("point and sub-point")
            << QStringList{"Positioning.", "- Statement"}
            << QStringList{"\u2022|Positioning.|2400|", "none|\t- Statement|2200|"};
        QTest::newRow("spaces before a dash, bare dash, star")
            << QStringList{"  - spaced", "-", "* star"}
            << QStringList{"none|\t  - spaced|2200|", "none|\t-|2200|", "\u2022|star|2400|"};
        QTest::newRow("empty lines, last one too, have no bullet")
            << QStringList{"", "Point", ""}
            << QStringList{"none| |2400|", "\u2022|Point|2400|", "none| |2400|"};
        QTest::newRow("one line") << QStringList{"Only"} << QStringList{"\u2022|Only|2400|"};
        QTest::newRow("numbered, bold and italic")
            << QStringList{"1. **Announce** it", "2) _soon_", "  + *fast*"}
            << QStringList{"arabicPeriod|Announce it|2400,2400|b,", "arabicParenR|soon|2400|i",
                           "none|\tfast|2200,2200|,i"};
    }

    void placementReadsAsInTheOffice()
    {
        QFETCH(QStringList, lines);
        PptxAutomation automation;
        // Slide 3 of the program's template, opened with the file backend.
        const auto slide = automation.create()->open(programTemplate())->slide(3);
        LessonPlan::updateText(lines, slide->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange());
        auto office = std::make_shared<fake::FakeOffice>();
        // The fake office's shape starts with its own template text; the placement has to replace
        // it.
        const auto fakeShape = fake::FakeSlide::create(office, 3)->addShape(QStringLiteral("Rectangle 3"),
                                                                            QStringLiteral("Template"));
        LessonPlan::updateText(lines, fakeShape->textFrame()->textRange());
        QCOMPARE(slide->shape(QStringLiteral("Rectangle 3"))->textFrame()->textRange()->text(),
                 fakeShape->textFrame()->textRange()->text());

        QTemporaryDir folder;
        const QString deck = folder.filePath(QStringLiteral("deck.pptx"));
        automation.savePresentation(deck);
        QFETCH(QStringList, saved);
        const QList<test::SavedParagraph> written =
            test::savedParagraphs(deck, 3, QStringLiteral("Rectangle 3"));
        QStringList described;
        // Only the lines' own paragraphs are described; the extra one is checked separately below.
        for (const test::SavedParagraph& paragraph : written.mid(0, lines.size())) {
            QStringList sizes;
            for (const int size : paragraph.sizes) {
                sizes << QString::number(size);
            }
            described << QStringList{paragraph.bullet, paragraph.text, sizes.join(','),
                                     paragraph.looks.join(',')}
                             .join('|');
        }
        QCOMPARE(described, saved);
        // One paragraph more than lines: the empty one after the last line, without a bullet.
        QCOMPARE(written.size(), lines.size() + 1);
        QCOMPARE(written.last().bullet, QStringLiteral("none"));
    }

    // Text that fits by the bound is never laid out, so the bound must never be below the height
    // the layout gives, at any width; and it is only of use when ordinary text has one.
    void heightBoundHoldsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("bounded");
        QString printable;
        // Every printable ASCII character, space through tilde.
        for (char16_t code = u' '; code <= u'~'; ++code) {
            printable += QChar(code);
        }
        const QString statement = QStringLiteral("Point 0 of Communication Strategies with a few more words");
        QTest::newRow("every printable character") << printable << "Arial" << false << true;
        QTest::newRow("every printable character, bold") << printable << "Liberation Sans" << true << true;
        QTest::newRow("a statement") << statement << "Arial" << false << true;
        // The family given in lowercase still gets a bound.
        QTest::newRow("wide letters, kerned pairs")
            << "WWW @@@ MMM %%% AVAVA To Ty Yo LT P. F, WA r. y, \"Quote\""
            << "arial" << true << true;
        QTest::newRow("hyphens and runs of spaces") << "sub-point  of   the-point-above   - x"
                                                    << "Arial" << false << true;
        QTest::newRow("empty") << ""
                               << "Arial" << false << true;
        // A tab, a character beyond ASCII or a family with other metrics each leave the text
        // without a bound.
        QTest::newRow("a tab: no bound") << "\tsub-point"
                                         << "Arial" << false << false;
        QTest::newRow("beyond ASCII: no bound") << "the product\u2019s name"
                                                << "Arial" << false << false;
        QTest::newRow("other metrics: no bound") << statement << "DejaVu Serif" << false << false;
    }

    void heightBoundHoldsAtEveryWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, bounded);
        int checked = 0;
        for (const double size : {9.0, 22.0, 40.0}) {
            // Widths grow by 7 % from 20 pt and stay under 1500 pt: 64 widths for each of the
            // three sizes.
            for (double width = 20; width <= 1500; width *= 1.07) {
                // Two paragraphs with different sizes, indents, spacing and line spacing, so the
                // bound is checked across those settings too.
                const QList<pptx::FitParagraph> paragraphs{
                    {.text = text,
                     .size = size,
                     .family = family,
                     .bold = bold,
                     .otherLinesStart = 20,
                     .spaceBefore = 3,
                     .lineSpacing = 0.9},
                    {.text = text, .size = size * 0.8, .family = family, .bold = bold, .firstLineStart = 10}};
                const std::optional<double> bound = pptx::boundedHeight(paragraphs, width);
                if (!bounded) {
                    QVERIFY(!bound);
                    continue;
                }
                // Even bounded text may get no bound at some widths; only the bounds given are
                // compared, and at least one must have been.
                if (bound) {
                    ++checked;
                    const double laidOut = pptx::laidOutHeight(paragraphs, width);
                    QVERIFY2(*bound >= laidOut,
                             qPrintable(QStringLiteral("%1 pt wide at %2 pt: bound %3, laid out %4")
                                            .arg(width)
                                            .arg(size)
                                            .arg(*bound)
                                            .arg(laidOut)));
                }
            }
        }
        QVERIFY(!bounded || checked > 0);
    }

    // Every character a statement can hold gives text XML 1.0 allows, as the office writes it.
    void runTextIsValidXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // A vertical tab is written as the escape "_x000b_"; the other C0 controls are dropped,
        // while a tab is kept.
        QTest::newRow("vertical tab") << QStringLiteral("a\vb") << QStringLiteral("a_x000b_b");
        QTest::newRow("other controls dropped") << QStringLiteral("a\x01\x08\x0c\x0e\x1f"
                                                                  "b")
                                                << QStringLiteral("ab");
        QTest::newRow("tab kept") << QStringLiteral("\t- x") << QStringLiteral("\t- x");
        QTest::newRow("non-characters, lone surrogates")
            << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("b") +
                   QChar(0xDC00)
            << QStringLiteral("ab");
        QTest::newRow("emoji kept") << QStringLiteral("\U0001F600 \u2019")
                                    << QStringLiteral("\U0001F600 \u2019");
        // An escape typed as text gets its underscore escaped as "_x005f_", so a reader keeps it
        // as typed.
        QTest::newRow("an escape typed by hand")
            << QStringLiteral("_x0041_") << QStringLiteral("_x005f_x0041_");
        // A reader takes the escape in either case, so both are protected.
        QTest::newRow("an escape typed in capitals")
            << QStringLiteral("_X0041_ _x004A_") << QStringLiteral("_x005f_X0041_ _x005f_x004A_");
    }

    void runTextIsValidXml()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(pptx::runText(text), written);
    }

    // What the backend cannot fill goes to the office, with the reason.
    void takesOnlyTemplatesItCanFill_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        // An empty reason means the template can be filled; reason.contains("") holds for any
        // reason.
        QTest::newRow("ours") << programTemplate() << QByteArray() << QString();
        QTest::newRow("another format")
            << QStringLiteral("team.odp") << QByteArray("x") << QStringLiteral("not a .pptx");
        QTest::newRow("not a zip") << QStringLiteral("team.pptx") << QByteArray("plain text")
                                   << QStringLiteral("not a readable zip");
        QTest::newRow("missing") << QStringLiteral("gone.pptx") << QByteArray()
                                 << QStringLiteral("cannot be opened");
    }

    void takesOnlyTemplatesItCanFill()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QTemporaryDir folder;
        // The program's template is used at its absolute path; every other file goes in the
        // temporary folder.
        const QString path = file.startsWith(QLatin1Char('/')) ? file : folder.filePath(file);
        // The "missing" row writes nothing, so its file does not exist.
        if (!content.isEmpty()) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(content);
        }
        QString reason;
        QCOMPARE(PptxAutomation::canFill(path, &reason), why.isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }

    // A template from someone else that could hurt its reader is refused, before anything is
    // parsed, with the reason: the office is not given it either.
    void hostileTemplatesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a text body a million deep") << "deep"
                                                    << "nests elements deeper than 256 levels";
        QTest::newRow("a slide of 1.2 million empty elements") << "wide"
                                                               << "past 1000000 XML nodes";
        QTest::newRow("a slide of 17 MB") << "large"
                                          << "is an XML part of 17 MB";
        QTest::newRow("a slide declared UTF-16") << "utf-16"
                                                 << "declares the encoding utf-16";
        QTest::newRow("a slide in Latin-1") << "latin-1"
                                            << "is not UTF-8 text";
        QTest::newRow("a slide list of 32,000 entries") << "slides"
                                                        << "lists more than 1000 slides";
        QTest::newRow("a DOCTYPE with an external entity") << "doctype"
                                                           << "declares a document type";
        QTest::newRow("an entry above the package") << "../up.xml"
                                                    << "names a place outside the package";
        QTest::newRow("an absolute entry") << "/etc/cron.d/x"
                                           << "names a place outside the package";
        QTest::newRow("an entry that is a link") << "link"
                                                 << "is a link or a special file";
        QTest::newRow("a picture linked from the web and from a file") << "external"
                                                                       << "outside itself";
        QTest::newRow("a pipe") << "fifo"
                                << "not a plain file";
        QTest::newRow("a link to a device") << "device"
                                            << "not a plain file";
    }

    void hostileTemplatesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("team.pptx"));
        // Most rows replace slide 3 of a copy of the program's template.
        const char* slide = "ppt/slides/slide3.xml";
        bool made = true;
        if (kind == "deep") {
            // 82 KB packed; a parser that frees its tree recursively would run out of stack.
            made = templateWith(path, slide, slideOf(QByteArray("<a:p>").repeated(1000000)));
        } else if (kind == "wide") {
            // 1.2 million empty elements on slide 1, one entry per node to count.
            made = templateWith(path, "ppt/slides/slide1.xml", slideOf(QByteArray("<a/>").repeated(1200000)));
        } else if (kind == "large") {
            // 17 MiB of spaces inside the slide, so the reason reads "17 MB".
            made = templateWith(path, slide, slideOf(QByteArray(17 * 1024 * 1024, ' ')));
        } else if (kind == "utf-16") {
            // The declaration claims UTF-16 while the bytes themselves are plain ASCII.
            made = templateWith(path, slide, slideOf({}, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
        } else if (kind == "latin-1") {
            // The slide holds a byte that is not valid UTF-8.
            made = templateWith(
                path, slide,
                slideOf("<p:sp><p:txBody><a:p><a:r><a:t>caf\xe9</a:t></a:r></a:p></p:txBody></p:sp>"));
        } else if (kind == "slides") {
            // 309 KB packed; an office spends minutes on such a list.
            made = templateWith(
                path, "ppt/presentation.xml",
                "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/"
                "main\"><p:sldIdLst>" +
                    QByteArray("<p:sldId id=\"256\" r:id=\"rId2\"/>").repeated(32000) +
                    "</p:sldIdLst></p:presentation>");
        } else if (kind == "doctype") {
            // The document type comes first, so slideOf is given no declaration of its own; the
            // body refers to the declared entity.
            made = templateWith(
                path, slide,
                "<?xml version=\"1.0\"?><!DOCTYPE p:sld [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                    slideOf("&x;", {}));
        } else if (kind.startsWith('/') || kind.startsWith('.')) {
            // A row whose kind starts with "/" or "." uses the kind itself as the entry name.
            made = templateWith(path, kind.toUtf8().constData(), "<x/>");
        } else if (kind == "link") {
            // The entry is a symbolic link whose content is a path.
            made = templateWith(path, "ppt/media/image9.png", "/home/user/.ssh/id_rsa", S_IFLNK | 0777);
        } else if (kind == "external") {
            // Two relationships leave the package: an image over http and a hyperlink to a file
            // URL.
            made = templateWith(
                path, "ppt/slides/_rels/slide3.xml.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                "Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout\" "
                "Target=\"../slideLayouts/slideLayout1.xml\"/><Relationship Id=\"rId7\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"http://127.0.0.1:9/pic.png\" TargetMode=\"External\"/><Relationship Id=\"rId8\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
                "Target=\"file:///home/user/secret.png\" TargetMode=\"External\"/></Relationships>");
        } else if (kind == "fifo") {
            // The template path itself is a named pipe, not a zip.
            made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        } else if (kind == "device") {
            // The template path is a symbolic link to /dev/zero.
            made = QFile::link(QStringLiteral("/dev/zero"), path);
        }
        QVERIFY(made);

        // As a run asks: the package's check first, then whether the writer can fill it.
        QString reason = pptx::templateRefusal(path, true);
        // canFill is asked only when the package's check finds nothing, and then it must refuse;
        // either way the reason must contain why.
        if (reason.isEmpty()) {
            QVERIFY(!PptxAutomation::canFill(path, &reason));
        }
        QVERIFY2(reason.contains(why), qPrintable(reason));
        if (kind == "external") {
            // The private copy a user's choice keeps has them dropped, and nothing else.
            const QString copy = folder.filePath(QStringLiteral("copy.pptx"));
            // Exactly the two outside links are dropped, after which both checks accept the copy.
            QCOMPARE(pptx::copyWithoutExternalLinks(path, copy).size(), 2);
            QCOMPARE(pptx::templateRefusal(copy, true), QString());
            QVERIFY(PptxAutomation::canFill(copy, &reason));
        }
    }

    // Notes pages and custom shows are written with the notes master they need and read back as
    // written; every part they add or change is valid, and the same deck comes out twice.
    void notesAndShowsSurviveSaving()
    {
        QTemporaryDir folder;
        // An empty paragraph between two lines, markup characters and a BEL character, which must
        // be gone when the notes are read back.
        const QString pricing =
            QStringLiteral("Start with the list price.\r\n\r\nThen <the> & cup \x07price.");
        QStringList decks;
        // Two separate automations save the same edits, so the byte comparison below shows saving
        // gives the same deck each time.
        for (const QString& name : {QStringLiteral("a.pptx"), QStringLiteral("b.pptx")}) {
            PptxAutomation automation;
            const auto presentation = automation.create()->open(programTemplate());
            presentation->slide(12)->notesPage()->bodyPlaceholder()->textFrame()->textRange()->setText(
                pricing);
            presentation->slide(17)->notesPage()->bodyPlaceholder()->textFrame()->textRange()->setText(
                "Firm.");
            presentation->addNamedSlideShow(QStringLiteral("Board"), {1, 2, 12});
            presentation->addNamedSlideShow(QStringLiteral("Sales & partners"), {1, 12, 13, 17});
            decks << folder.filePath(name);
            automation.savePresentation(decks.last());
        }
        QCOMPARE(readFile(decks[1]), readFile(decks[0]));

        PptxAutomation reader;
        const auto presentation = reader.create()->open(decks[0]);
        QCOMPARE(notesOf(*presentation, 12), QString(pricing).remove(QChar(7)));
        QCOMPARE(notesOf(*presentation, 17), QStringLiteral("Firm."));
        // A slide that got no notes reads back as empty text.
        QCOMPARE(notesOf(*presentation, 2), QString());
        QCOMPARE(
            presentation->namedSlideShows(),
            (std::vector<om::NamedSlideShow>{{"Board", {1, 2, 12}}, {"Sales & partners", {1, 12, 13, 17}}}));

        const QStringList parts = QString::fromUtf8(unzipped(decks[0], {QStringLiteral("-Z1")}))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(parts.filter(QStringLiteral("notesSlides/")).size(), 4); // two parts, two .rels
        // One notes master and its .rels.
        QCOMPARE(parts.filter(QStringLiteral("notesMasters/")).size(), 2);
        for (const QString& part : parts) {
            // Only the parts the notes and shows add or change are checked against the schemas.
            if (part.contains(QStringLiteral("notes")) || part == QStringLiteral("ppt/presentation.xml") ||
                part == QStringLiteral("[Content_Types].xml") ||
                part.startsWith(QStringLiteral("ppt/_rels/")) ||
                part == QStringLiteral("ppt/slides/_rels/slide12.xml.rels")) {
                const QString errors = schemaErrors(decks[0], part, folder);
                QVERIFY2(errors.isEmpty(), qPrintable(errors));
            }
        }
    }

    // New text goes into the slide's own bytes: every byte outside the changed bodies stays as
    // the template had it. A slide whose bodies cannot be told apart for sure in its bytes (a
    // look-alike of a body's tag in a comment, a body closed on itself) is written from its
    // tree instead, each changed shape holding its new body only. The fuzzer's slides are rows.
    void writtenSlidesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("slide");
        QTest::addColumn<bool>("spliced");
        // Bytes a tree written anew would spell otherwise.
        QTest::addColumn<QByteArray>("kept");
        // Reads a slide from the fuzzer's corpus under DECKWRIGHT_SOURCE_DIR.
        const auto corpus = [](const char* name) {
            return readFile(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                            QStringLiteral("/tests/fuzz/corpus-pptx_slide/") + QLatin1String(name));
        };
        // Single-quoted attributes and a space before the closing ">" of the body tag.
        const QByteArray shape =
            "<p:sp><p:nvSpPr><p:cNvPr id='2' name='Body'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
            "<p:spPr/><p:txBody ><a:bodyPr/><a:p><a:r><a:t>old</a:t></a:r></a:p>"
            "</p:txBody></p:sp>";
        const QByteArray empty = "name=\"Section\"></p:cNvPr>";
        QTest::newRow("the template's slide") << corpus("slide.xml") << true << empty;
        QTest::newRow("single quotes, a space in the tag, comments outside")
            << slideOf("<!-- first -->" + shape + "\n  <!-- last -->") << true << QByteArray("id='2'");
        QTest::newRow("a comment in the body like its end") << corpus("comment.xml") << false << empty;
        QTest::newRow("a body closed on itself") << corpus("self-closed.xml") << false << empty;
        QTest::newRow("a look-alike of the body's tag in a comment before it")
            << slideOf("<!-- <p:txBody> -->" + shape) << false << QByteArray("id='2'");
    }

    void writtenSlidesKeepTheirBytes()
    {
        QFETCH(QByteArray, slide);
        QFETCH(bool, spliced);
        QFETCH(QByteArray, kept);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("team.pptx"));
        QVERIFY(templateWith(path, "ppt/slides/slide2.xml", slide));
        QStringList written;
        {
            // The package lives only in this block, so it is gone before the saved file is read
            // back below.
            pptx::PptxPackage package(path);
            // Shapes are counted from 1; text() gives null for a shape without a body, which is
            // skipped.
            for (int shape = 1; shape <= package.shapeCount(2); ++shape) {
                if (pptx::TextBody* text = package.text(2, shape)) {
                    // Every unit of the body is replaced by two paragraphs, "New n" and a tab with
                    // "sub".
                    text->replace(0, text->unitCount(), QStringLiteral("New %1\r\n\tsub").arg(shape));
                    package.textChanged(2, shape);
                    written.append(QStringLiteral("New %1").arg(shape));
                }
            }
            QVERIFY(!written.isEmpty());
            package.saveAs(path);
        }
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), path, QStringLiteral("ppt/slides/slide2.xml")});
        QVERIFY(unzip.waitForFinished(30000));
        const QByteArray out = unzip.readAllStandardOutput();
        // Matches each body lazily from its opening tag, followed by a space or ">", to the
        // nearest closing tag, or a body closed on itself; removing the matches leaves everything
        // else in the slide for the comparison.
        const QRegularExpression body(QStringLiteral("<p:txBody[ >].*?</p:txBody>|<p:txBody/>"),
                                      QRegularExpression::DotMatchesEverythingOption);
        const auto outside = [&](const QByteArray& xml) { return QString::fromUtf8(xml).replace(body, {}); };
        // The kept bytes are there exactly when the slide was spliced.
        QCOMPARE(out.contains(kept), spliced);
        if (spliced) {
            QCOMPARE(outside(out), outside(slide));
        }
        // Whichever way: one body per text shape, holding the new text only.
        const QString elements = QString::fromUtf8(out).remove(
            QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
        QCOMPARE(elements.count(QStringLiteral("<p:txBody")), written.size());
        // Neither the row's old text nor the template's own slide text may be left.
        QVERIFY(!out.contains(">old<") && !out.contains("MARKETING PLAN"));
        pptx::PptxPackage again(path);
        for (int shape = 1, n = 0; shape <= again.shapeCount(2); ++shape) {
            if (pptx::TextBody* text = again.text(2, shape)) {
                QCOMPARE(text->paragraphTexts(), (QStringList{written.value(n++), QStringLiteral("\tsub")}));
            }
        }
    }

    // The shrink written is the largest whole percent at which the text fits: there it fits as
    // it is, and one percent more it does not.
    void fitTakesTheLargestScaleThatFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<double>("spaceBefore");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("one long paragraph")
            << QStringLiteral("Market share grows ").repeated(30) << 1 << 0.0 << 500.0 << 120.0;
        QTest::newRow("many short points with space before")
            << QStringLiteral("Point") << 24 << 6.0 << 500.0 << 300.0;
        QTest::newRow("a word wider than the box")
            << QStringLiteral("Supercalifragilistic").repeated(6) << 2 << 3.0 << 200.0 << 90.0;
    }

    void fitTakesTheLargestScaleThatFits()
    {
        QFETCH(QString, text);
        QFETCH(int, paragraphs);
        QFETCH(double, spaceBefore);
        QFETCH(double, width);
        QFETCH(double, height);
        // Builds the paragraphs at a given percent: size and space before scale while the indents
        // stay at 27 pt, so at(80) with 6 pt space before gives 19.2 pt text and 4.8 pt space.
        const auto at = [&](int percent) {
            QList<pptx::FitParagraph> list;
            for (int i = 0; i < paragraphs; ++i) {
                pptx::FitParagraph paragraph;
                paragraph.text = text;
                paragraph.family = QStringLiteral("Liberation Sans");
                paragraph.size = 24 * (percent / 100.0);
                paragraph.spaceBefore = spaceBefore * (percent / 100.0);
                paragraph.otherLinesStart = paragraph.firstLineStart = 27; // indents do not shrink
                list.append(paragraph);
            }
            return list;
        };
        // At full size each row must need shrinking.
        const std::optional<pptx::Shrink> shrink = pptx::shrinkToFit(at(100), width, height);
        QVERIFY(shrink && shrink->shrinks());
        // fontScale is in thousandths of a percent, so 62000 means 62 %; it must be a whole
        // percent.
        const int percent = shrink->fontScale / 1000;
        QCOMPARE(shrink->fontScale, percent * 1000);
        // At the chosen percent the text fits unshrunk, and one percent larger it does not.
        QVERIFY(!pptx::shrinkToFit(at(percent), width, height)->shrinks());
        QVERIFY(pptx::shrinkToFit(at(percent + 1), width, height)->shrinks());
    }

    // A slide or shape the template lacks fails its step with a reason, as in the office.
    void missingSlidesAndShapesFail()
    {
        PptxAutomation automation;
        const auto presentation = automation.attach()->openUntitled(programTemplate());
        // The template's slides end before 18, so asking for it throws.
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, presentation->slide(18));
        QVERIFY_THROWS_EXCEPTION(om::AutomationError,
                                 presentation->slide(4)->shape(QStringLiteral("Rectangle 19")));
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, presentation->slide(1)->shape(99));

        // A shape without a text body has no text to fill.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("team.pptx"));
        QVERIFY(templateWith(path, "ppt/slides/slide2.xml",
                             slideOf("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Line\"/><p:cNvSpPr/><p:nvPr/>"
                                     "</p:nvSpPr><p:spPr/></p:sp>")));
        const auto team = automation.attach()->openUntitled(path);
        // textFrame throws for a shape with no text body.
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, team->slide(2)->shape(1)->textFrame());

        // The whole text gives ranges of its characters and follows the text as it changes; a
        // part gives no part of its own, and a part written covers what was written.
        const auto whole = presentation->slide(2)->shape(2)->textFrame()->textRange();
        whole->setText(QStringLiteral("ab\r\ncd"));
        // Positions count from 1 with CR and LF as characters: a 1, b 2, CR 3, LF 4. A range that
        // starts on the LF begins with the next paragraph, so two characters from 4 are "cd".
        const auto part = whole->characters(4, 2);
        QCOMPARE(part->text(), QStringLiteral("cd"));
        // A part cannot be split any further.
        QVERIFY_THROWS_EXCEPTION(om::AutomationError, part->characters(1, 1));
        part->setText(QStringLiteral("xyz"));
        QCOMPARE(part->text(), QStringLiteral("xyz"));
        // Writing into the part replaces "cd" inside the whole text, and the part then covers
        // "xyz".
        QCOMPARE(whole->text(), QStringLiteral("ab\r\nxyz"));
    }
};

DECKWRIGHT_GUI_TEST_MAIN(TestPptxAutomation)
#include "test_pptx_automation.moc"
