/*
 * Reads a written .pptx straight from its zip archive with libzip and parses its parts with
 * pugixml, gathering what would hinder the deck's readers. reviewDeck opens a Deck and asks it
 * first for the slide list in presentation order, which throws if the deck has none. It then walks
 * every archive entry: theme, master, layout and slide XML all feed the font list, and masters and
 * layouts are reviewed at once as slide 0, with their file name in front of each finding. Each
 * collected font is then put to fontStandIn, and last each slide is reviewed with its number from
 * 1, so template findings come before slide findings. The XML helpers match elements by local
 * name, so any namespace prefix is accepted.
 */
#include "generator/pptx/DeckReview.h"

#include "generator/ObjectModel.h"
#include "generator/pptx/FontStandIn.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <cstring>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <zip.h>

namespace deckwright::pptx {
namespace {

// parse treats a part that claims more than this as unreadable, so a part's stated size alone can
// never make the reader allocate a huge buffer.
constexpr zip_uint64_t kLargestPart = 64 * 1024 * 1024;
// A name echoed into a finding is cut to a readable length; a hostile one can be any size.
constexpr qsizetype kLongestName = 80;

// The name after its first colon: "p:sp" gives "sp", and an unprefixed name is returned whole.
const char* localName(const pugi::xml_node& node)
{
    const char* colon = std::strchr(node.name(), ':');
    return colon ? colon + 1 : node.name();
}

// Only element nodes can match, so text, comment and processing-instruction nodes never do.
bool is(const pugi::xml_node& node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), local) == 0;
}

// The first direct child element of that local name, or a null node; pugixml answers a null node's
// own lookups with null nodes, so chained calls such as child(child(n, "a"), "b") need no checks
// between them.
pugi::xml_node child(const pugi::xml_node& parent, const char* local)
{
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (is(node, local)) {
            return node;
        }
    }
    return {};
}

// Every element below `root` in document order, without recursion however deep they nest.
void forEachElement(const pugi::xml_node& root, const std::function<void(const pugi::xml_node&)>& visit)
{
    // Descends into a first child when there is one; otherwise climbs until an ancestor has a next
    // sibling. `root` itself is never visited, and a null `root` visits nothing.
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            visit(node);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbing stops at `root`, so the walk never leaves its subtree even when the subtree
        // ends deep down.
        while (node != root && !node.next_sibling()) {
            node = node.parent();
        }
        // Arriving back at `root` means the subtree is done; the null node ends the outer loop.
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

// Replaces every control and format character (direction overrides among them) with '?', then cuts
// at kLongestName: a 100-character name becomes its first 80 characters followed by "...".
QString shown(QString name)
{
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            c = QLatin1Char('?');
        }
    }
    return name.size() > kLongestName ? name.left(kLongestName) + QStringLiteral("...") : name;
}

// All "t" elements under `body`, joined in document order with nothing between them; a null body
// gives an empty string.
QString textOf(const pugi::xml_node& body)
{
    QString text;
    forEachElement(body, [&](const pugi::xml_node& node) {
        if (is(node, "t")) {
            text += QString::fromUtf8(node.text().get());
        }
    });
    return text;
}

// Owns the read-only archive handle for the whole review; copying is deleted so that the handle is
// discarded exactly once, by the destructor.
class Deck
{
public:
    explicit Deck(const QString& file)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            throw om::AutomationError(QStringLiteral("%1 is not a readable presentation").arg(file));
        }
    }
    ~Deck() { zip_discard(m_zip); }
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    // Returns false rather than throwing for a missing part, a part over kLargestPart, a short
    // read or XML pugixml rejects, so callers simply skip that part.
    bool parse(const QString& part, pugi::xml_document& document) const
    {
        const QByteArray name = part.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.constData(), 0, &stat) != 0 || stat.size > kLargestPart) {
            return false;
        }
        // The buffer is sized from the stat, and success further down demands that exactly that
        // many bytes were read.
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen(m_zip, name.constData(), 0);
        const zip_int64_t read = file ? zip_fread(file, content.data(), stat.size) : -1;
        if (file) {
            zip_fclose(file);
        }
        return read == zip_int64_t(stat.size) &&
               document.load_buffer(content.constData(), size_t(content.size()), pugi::parse_default);
    }

    // Every entry name in archive index order, folder entries included.
    QStringList parts() const
    {
        QStringList names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(m_zip, 0); ++i) {
            names.append(QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), 0)));
        }
        return names;
    }

    // The slide parts in the order of the presentation's slide list.
    QStringList slides() const
    {
        // Both the presentation part and its relationships are needed to name the slide parts;
        // without either the whole review throws.
        pugi::xml_document presentation;
        pugi::xml_document relationships;
        if (!parse(QStringLiteral("ppt/presentation.xml"), presentation) ||
            !parse(QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships)) {
            throw om::AutomationError(QStringLiteral("the deck has no readable slide list"));
        }
        // Relationship Id to Target; an element missing either attribute contributes an empty
        // string.
        std::map<QString, QString> targets;
        for (pugi::xml_node relationship : relationships.document_element().children()) {
            targets[QString::fromUtf8(relationship.attribute("Id").value())] =
                QString::fromUtf8(relationship.attribute("Target").value());
        }
        QStringList slides;
        // Each slide entry of sldIdLst refers to its slide by an attribute whose name ends in
        // ":id" (the relationships namespace's id); the attribute's value is looked up among the
        // relationship ids.
        for (pugi::xml_node id : child(presentation.document_element(), "sldIdLst").children()) {
            for (pugi::xml_attribute attribute : id.attributes()) {
                const char* colon = std::strchr(attribute.name(), ':');
                if (colon && std::strcmp(colon, ":id") == 0) {
                    // An id absent from the relationships gets an empty target here, which becomes
                    // "ppt/".
                    QString target = targets[QString::fromUtf8(attribute.value())];
                    // Targets are relative to the ppt folder unless absolute: "slides/slide3.xml"
                    // becomes "ppt/slides/slide3.xml", and "/ppt/slides/slide3.xml" loses its
                    // leading slash.
                    slides.append(target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                      : QStringLiteral("ppt/") + target);
                }
            }
        }
        return slides;
    }

private:
    zip_t* m_zip = nullptr;
};

// True when the description is more than whitespace, or when any element below the properties
// named "decorative" has val "1" or "true"; once found, later elements cannot undo it.
bool describedOrDecorative(const pugi::xml_node& properties)
{
    if (!QString::fromUtf8(properties.attribute("descr").value()).trimmed().isEmpty()) {
        return true;
    }
    bool decorative = false;
    forEachElement(properties, [&](const pugi::xml_node& node) {
        const QString value = QString::fromUtf8(node.attribute("val").value());
        decorative = decorative || (is(node, "decorative") &&
                                    (value == QLatin1String("1") || value == QLatin1String("true")));
    });
    return decorative;
}

// Pictures and tables of one part; for a slide also its title and the shrink of its text.
void reviewPart(const pugi::xml_document& document, int slide, const QString& where,
                std::vector<DeckFinding>& findings)
{
    // Gathered across the whole part, so one title shape with text anywhere satisfies the slide
    // even if other title shapes are blank.
    bool hasTitle = false;
    bool titleHasText = false;
    // One walk over the whole part reaches shapes nested inside groups as well as top-level ones.
    forEachElement(document, [&](const pugi::xml_node& node) {
        if (is(node, "pic")) {
            // A picture without these properties yields a null node: no description, so it is
            // reported, with an empty name.
            const pugi::xml_node properties = child(child(node, "nvPicPr"), "cNvPr");
            if (!describedOrDecorative(properties)) {
                findings.push_back(
                    {slide, QStringLiteral("%1the picture \"%2\" has no description (alt text): describe it, "
                                           "or mark it decorative")
                                .arg(where, shown(QString::fromUtf8(properties.attribute("name").value())))});
            }
        } else if (is(node, "graphicFrame")) {
            // The frame's name is read once and used for every table found inside it.
            const QString name = shown(
                QString::fromUtf8(child(child(node, "nvGraphicFramePr"), "cNvPr").attribute("name").value()));
            forEachElement(node, [&](const pugi::xml_node& inner) {
                if (is(inner, "tbl")) {
                    // A table counts as having a header row only when tblPr's firstRow is "1" or
                    // "true"; a missing tblPr or attribute is reported.
                    const QString firstRow =
                        QString::fromUtf8(child(inner, "tblPr").attribute("firstRow").value());
                    if (firstRow != QLatin1String("1") && firstRow != QLatin1String("true")) {
                        findings.push_back({slide, QStringLiteral("%1the table \"%2\" has no header row: "
                                                                  "make its first row the header")
                                                       .arg(where, name)});
                    }
                }
            });
        } else if (slide > 0 && is(node, "sp")) {
            // Shapes are examined only on slides; masters and layouts reach here with slide 0 and
            // are skipped.
            const pugi::xml_node nonVisual = child(node, "nvSpPr");
            const QString name = QString::fromUtf8(child(nonVisual, "cNvPr").attribute("name").value());
            const QString placeholder =
                QString::fromUtf8(child(child(nonVisual, "nvPr"), "ph").attribute("type").value());
            const pugi::xml_node body = child(node, "txBody");
            // A shape is taken as the title by its placeholder type or by one of the two exact
            // shape names.
            if (placeholder == QLatin1String("title") || placeholder == QLatin1String("ctrTitle") ||
                name == QLatin1String("Title") || name == QLatin1String("Plan Title")) {
                hasTitle = true;
                titleHasText = titleHasText || !textOf(body).trimmed().isEmpty();
            }
            // fontScale is in thousandths of a percent, and a missing normAutofit or attribute
            // means 100000, full size. With kReadableFontScale 60, 55000 is reported as "55 %" and
            // 62500 passes; the division truncates, so 59999 is reported as 59.
            const pugi::xml_node fit = child(child(body, "bodyPr"), "normAutofit");
            const int scale = fit ? fit.attribute("fontScale").as_int(100000) : 100000;
            if (scale < kReadableFontScale * 1000) {
                findings.push_back(
                    {slide,
                     QStringLiteral("the text of \"%1\" is shrunk to %2 % of its size to fit (readable "
                                    "from %3 %): shorten it, or spread it over two slides")
                         .arg(shown(name))
                         .arg(scale / 1000)
                         .arg(kReadableFontScale)});
            }
        }
    });
    // At most one title finding per slide: a missing title wins over an empty one, and masters and
    // layouts get neither.
    if (slide > 0 && !hasTitle) {
        findings.push_back({slide, QStringLiteral("the slide has no title: screen readers and the slide list "
                                                  "name slides by it; give it one")});
    } else if (slide > 0 && !titleHasText) {
        findings.push_back({slide, QStringLiteral("the slide's title is empty: write one")});
    }
}

// The fonts the template asks for: its theme's, and those named on text and bullets.
void collectFonts(const pugi::xml_document& document, QStringList& fonts)
{
    // Typefaces are trimmed and kept once each, compared without case, in the order first met and
    // with the first spelling seen.
    forEachElement(document, [&](const pugi::xml_node& node) {
        if (is(node, "latin") || is(node, "buFont")) {
            const QString face = QString::fromUtf8(node.attribute("typeface").value()).trimmed();
            // "+mj-lt" and its kind point at the theme's fonts, which are read from the theme.
            if (!face.isEmpty() && !face.startsWith(QLatin1Char('+')) &&
                !fonts.contains(face, Qt::CaseInsensitive)) {
                fonts.append(face);
            }
        }
    });
}

} // namespace

std::vector<DeckFinding> reviewDeck(const QString& deckFile)
{
    const Deck deck(deckFile);
    // The slide list comes first: a deck without one throws before any finding is produced.
    const QStringList slides = deck.slides();
    std::vector<DeckFinding> findings;
    QStringList fonts;
    for (const QString& part : deck.parts()) {
        const bool theme = part.startsWith(QLatin1String("ppt/theme/"));
        const bool master = part.startsWith(QLatin1String("ppt/slideMasters/")) ||
                            part.startsWith(QLatin1String("ppt/slideLayouts/"));
        // Only theme, master, layout and listed slide parts ending in ".xml" are read here, which
        // leaves out the .rels files in those folders.
        if ((!theme && !master && !slides.contains(part)) || !part.endsWith(QLatin1String(".xml"))) {
            continue;
        }
        pugi::xml_document document;
        // A part that cannot be parsed is skipped without a finding.
        if (!deck.parse(part, document)) {
            continue;
        }
        collectFonts(document, fonts);
        // Masters and layouts are reviewed here, prefixed with their file name such as
        // "slideLayout2.xml: "; the theme only contributes fonts, and slides wait for the ordered
        // pass below.
        if (master) {
            reviewPart(document, 0,
                       QStringLiteral("%1: ").arg(part.mid(part.lastIndexOf(QLatin1Char('/')) + 1)),
                       findings);
        }
    }
    for (const QString& font : std::as_const(fonts)) {
        const std::optional<QString> standIn = fontStandIn(font);
        // Without a font configuration no font can be checked, so one finding is made and the
        // remaining fonts are not asked about.
        if (!standIn) {
            findings.push_back({0, QStringLiteral("fonts cannot be checked: this machine has no usable font "
                                                  "configuration (fontconfig)")});
            break;
        }
        if (!standIn->isEmpty()) {
            findings.push_back(
                {0, QStringLiteral("the font \"%1\" is not on this machine and would be drawn as "
                                   "\"%2\": install it, or use a template with fonts this "
                                   "machine has")
                        .arg(shown(font), *standIn)});
        }
    }
    // Slides are reviewed in list order and numbered from 1; a slide listed twice is reviewed
    // twice, and an unreadable one is skipped.
    for (qsizetype i = 0; i < slides.size(); ++i) {
        pugi::xml_document document;
        if (deck.parse(slides[i], document)) {
            reviewPart(document, int(i + 1), QString(), findings);
        }
    }
    return findings;
}

} // namespace deckwright::pptx
