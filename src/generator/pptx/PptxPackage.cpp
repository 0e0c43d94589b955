/*
 * Holds a presentation package open with libzip and edits its XML parts in memory with pugixml,
 * then writes a new package in which only the changed parts differ. Opening checks the package,
 * follows the package relationships to the presentation part and lists the slides in sldIdLst;
 * each slide is read and parsed the first time it is asked for. Text, notes, moves, copies,
 * tables, charts, lines, ovals, text boxes and groups change the parsed trees, or collect new
 * parts in m_newParts and changed XML in m_changedXml. save() and saveAs() gather rewritten slides
 * first, then notes and custom-show parts. Only then do they copy every template entry, swapping
 * in the replaced ones and appending the new ones.
 */
#include "generator/pptx/PptxPackage.h"

#include "generator/ObjectModel.h"
#include "generator/pptx/ChartXml.h"
#include "generator/pptx/PackageBudget.h"
#include "generator/pptx/ShapeTextXml.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>
#include <zip.h>

namespace deckwright::pptx {
namespace {

// Every part read through Archive::read is held to this size before any memory is taken for it.
constexpr zip_uint64_t kLargestPart = PackageLimits::kLargestXmlPart;
// Everything a part holds is kept, down to a run of spaces and the declaration, so that a slide
// written from its parsed tree loses nothing.
constexpr unsigned kParse = pugi::parse_full | pugi::parse_ws_pcdata;

// Every failure in the package leaves through this exception; tableStyleId() catches it to treat a
// missing styles part as no style.
[[noreturn]] void fail(const QString& why)
{
    throw om::AutomationError(why);
}

// The name after the prefix: "p:sp" gives "sp", and an unprefixed "sp" stays "sp". The prefix
// itself is never checked against a namespace.
const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The first element child whose local name matches, whatever its prefix, or a null node when there
// is none. pugixml lets a null node be queried again, so child(child(x, "cSld"), "spTree") yields
// null rather than failing when cSld is missing.
pugi::xml_node child(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0) {
            return node;
        }
    }
    return {};
}

// The attribute of a prefixed name whatever the prefix, such as r:id.
pugi::xml_attribute prefixedAttribute(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        // An attribute without a colon never matches, so a plain id attribute is not taken for
        // r:id.
        const char* colon = std::strchr(attribute.name(), ':');
        if (colon && std::strcmp(colon + 1, name) == 0) {
            return attribute;
        }
    }
    return {};
}

// A relationship's target as a part name: relative to the folder of the part that holds it,
// or from the package root when it starts with "/".
QString resolve(const QString& folder, const QString& target)
{
    // A target from the root discards the folder. For example, folder "ppt/slides" and target
    // "../notesSlides/notesSlide1.xml" start from [ppt, slides]; the ".." drops slides, and the
    // result is "ppt/notesSlides/notesSlide1.xml".
    QStringList parts = target.startsWith(QLatin1Char('/'))
                            ? QStringList()
                            : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            // A ".." above the package root is dropped rather than failing, so the result never
            // climbs out of the package.
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
        } else if (piece != QLatin1String(".")) {
            parts.append(piece);
        }
    }
    return parts.join(QLatin1Char('/'));
}

// The shapes of a slide's shape tree, as the package counts them.
std::vector<pugi::xml_node> shapeNodes(const pugi::xml_document& document)
{
    std::vector<pugi::xml_node> shapes;
    // Only direct children of spTree count, so a shape inside a group belongs to its group's entry
    // and has no position of its own. The group's own properties and the extension list are left
    // out. Positions used everywhere are indexes into this list plus one.
    const pugi::xml_node tree = child(child(document.document_element(), "cSld"), "spTree");
    for (pugi::xml_node node : tree.children()) {
        const char* kind = localName(node);
        if (node.type() == pugi::node_element && std::strcmp(kind, "nvGrpSpPr") != 0 &&
            std::strcmp(kind, "grpSpPr") != 0 && std::strcmp(kind, "extLst") != 0) {
            shapes.push_back(node);
        }
    }
    return shapes;
}

// The elements of the document with the given name, in document order; walked without
// recursion, as a template may nest deeply.
std::vector<pugi::xml_node> elementsNamed(const pugi::xml_document& document, const char* name)
{
    std::vector<pugi::xml_node> found;
    pugi::xml_node node = document.first_child();
    while (node) {
        // Names are compared in full, prefix included, so they match what startTags() looks for in
        // the bytes.
        if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0) {
            found.push_back(node);
        }
        // Depth first: go down when there is a child, else climb until an ancestor has a next
        // sibling. At the document node the parent chain runs out, node becomes null and the loop
        // ends.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    return found;
}

// Where the start tags of elements with the given name begin in the bytes.
std::vector<qsizetype> startTags(const QByteArray& xml, const char* name)
{
    std::vector<qsizetype> starts;
    const QByteArray open = '<' + QByteArray(name);
    // The search resumes just after the matched name; no later tag can start inside it, since
    // every tag starts with '<'.
    for (qsizetype at = xml.indexOf(open); at >= 0; at = xml.indexOf(open, at + open.size())) {
        const qsizetype after = at + open.size();
        const char next = after < xml.size() ? xml[after] : '\0';
        // The character after the name must end it. For "a:p", the bytes "<a:pPr>" are skipped
        // while "<a:p>" and "<a:p " count. Tags inside comments or CDATA are counted too, which
        // bodyStarts() detects by comparing counts.
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') {
            starts.push_back(at);
        }
    }
    return starts;
}

// Where each of the bodies starts in the slide's own bytes, with its shape's index. The parser
// keeps no offset it documents for use, so the bodies are found in the bytes: the n-th start tag
// of a name there is the n-th element of that name in the tree, unless a comment or a CDATA
// section holds a look-alike. Then the counts differ and nothing is returned, and the slide is
// written from its tree.
std::optional<std::vector<std::pair<qsizetype, size_t>>>
bodyStarts(const QByteArray& xml, const pugi::xml_document& document,
           const std::vector<std::pair<pugi::xml_node, size_t>>& bodies)
{
    std::vector<std::pair<qsizetype, size_t>> starts;
    // Each name's tree elements and byte tags are found once and shared by all bodies of that
    // name.
    std::map<std::string, std::pair<std::vector<pugi::xml_node>, std::vector<qsizetype>>> byName;
    for (const auto& [body, index] : bodies) {
        auto found = byName.find(body.name());
        if (found == byName.end()) {
            found = byName
                        .emplace(body.name(),
                                 std::pair{elementsNamed(document, body.name()), startTags(xml, body.name())})
                        .first;
        }
        const auto& [elements, tags] = found->second;
        const auto element = std::find(elements.begin(), elements.end(), body);
        // Counts that differ mean a look-alike tag outside real markup, which would make the
        // n-th-to-n-th pairing wrong, so splicing is given up.
        if (elements.size() != tags.size() || element == elements.end()) {
            return std::nullopt;
        }
        // The body's index among the tree elements of its name picks the tag at the same index in
        // the bytes.
        starts.emplace_back(tags[size_t(element - elements.begin())], index);
    }
    // Sorted by byte offset so rewrittenSlide() can copy the slide from front to back; each offset
    // stays paired with its shape index.
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::string printed(const pugi::xml_node& node)
{
    std::ostringstream out;
    // Raw output with no indentation, so two printings of equal subtrees compare byte for byte in
    // rewrittenSlide().
    node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The prefix the slide gives DrawingML ("a:" nearly always), declared on its root.
std::string drawingPrefixOf(const pugi::xml_document& document)
{
    // Only declarations on the root element are examined; when none binds the DrawingML namespace,
    // "a:" is assumed.
    for (const pugi::xml_attribute declared : document.document_element().attributes()) {
        if (std::strncmp(declared.name(), "xmlns:", 6) == 0 &&
            std::strcmp(declared.value(), "http://schemas.openxmlformats.org/drawingml/2006/main") == 0) {
            return std::string(declared.name() + 6) + ':';
        }
    }
    return "a:";
}

// A graphic frame keeps its xfrm as its own child, while other shapes keep it inside spPr. A null
// node comes back when neither has one, as for a shape that takes its place from the layout.
pugi::xml_node transformOf(const pugi::xml_node& shape)
{
    const pugi::xml_node own = child(shape, "xfrm"); // a graphic frame's
    return own ? own : child(child(shape, "spPr"), "xfrm");
}

QString folderOf(const QString& part)
{
    // Everything before the last slash: "ppt/presentation.xml" gives "ppt", and a name with no
    // slash gives the empty string, the package root.
    return part.left(std::max<qsizetype>(0, part.lastIndexOf(QLatin1Char('/'))));
}

QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // For "ppt/slides/slide1.xml" this is "ppt/slides/_rels/slide1.xml.rels". For the empty name
    // of the package root the slash index is -1 and the result is "_rels/.rels", which is how
    // opened() reaches the package relationships.
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The target that leads from a part in `folder` to `part`, as relationships write it.
QString relativeTarget(const QString& folder, const QString& part)
{
    const QStringList from = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList to = part.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype common = 0;
    // The last piece of the part is its file name and is never counted as common, hence common +
    // 1. From folder "ppt/notesSlides" to "ppt/notesMasters/notesMaster1.xml" only "ppt" is
    // shared, so one ".." is needed and the target is "../notesMasters/notesMaster1.xml".
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) {
        ++common;
    }
    QStringList target;
    for (qsizetype i = common; i < from.size(); ++i) {
        target << QStringLiteral("..");
    }
    return (target + to.mid(common)).join(QLatin1Char('/'));
}

// Relationship types written by relationshipsXml() and the free addRelationship() are this prefix
// followed by a short word such as "notesMaster" or "slide".
const char* const kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const QString kNotesSlideType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml");
const QString kNotesMasterType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesMaster+xml");
const QString kThemeType = QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml");
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kNamespaces =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A notes page as presentation programs lay it out: the slide's picture above, the notes below,
// both placeholders taking their place from the notes master.
QByteArray notesSlideXml()
{
    // Neither placeholder has a place of its own (the spPr is empty), so the notes master decides
    // where they go. The body placeholder is the one notesText() later finds and fills.
    return QByteArray(kDeclaration) + "<p:notes " + kNamespaces +
           "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" "
           "name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide Image Placeholder 1\"/><p:cNvSpPr>"
           "<a:spLocks noGrp=\"1\" noRot=\"1\" noChangeAspect=\"1\"/></p:cNvSpPr><p:nvPr><p:ph "
           "type=\"sldImg\"/>"
           "</p:nvPr></p:nvSpPr><p:spPr/></p:sp><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Notes Placeholder "
           "2\"/>"
           "<p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr>"
           "</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p>"
           "</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>";
}

QByteArray placeholderXml(int id, const char* name, const char* type, const char* locks, qint64 x, qint64 y,
                          qint64 cx, qint64 cy, const char* rest)
{
    // QString::arg fills the lowest markers first. The first arg(id) takes %1, the three strings
    // take %2 to %4, and the second arg(id) takes %5 as the placeholder index. The four numbers
    // then take %6 to %9. `rest`, such as a text body, follows spPr inside the shape.
    return QStringLiteral(
               "<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"%2\"/><p:cNvSpPr><a:spLocks %3/></p:cNvSpPr>"
               "<p:nvPr><p:ph type=\"%4\" idx=\"%5\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm>"
               "<a:off x=\"%6\" y=\"%7\"/><a:ext cx=\"%8\" cy=\"%9\"/></a:xfrm><a:prstGeom prst=\"rect\">"
               "<a:avLst/></a:prstGeom></p:spPr>")
               .arg(id)
               .arg(QString::fromUtf8(name), QString::fromUtf8(locks), QString::fromUtf8(type))
               .arg(id)
               .arg(x)
               .arg(y)
               .arg(cx)
               .arg(cy)
               .toUtf8() +
           rest + "</p:sp>";
}

// The notes master added to a template that has none: the slide's picture in the upper half,
// the notes in the lower, both inset by an eighth of the page's width, text in the theme's
// body font at 12 points.
QByteArray notesMasterXml(qint64 width, qint64 height)
{
    // With the fallback size of 6858000 by 9144000 from notesParts(), the inset is 857250 and both
    // boxes are 5143500 wide. The picture sits at y 1143000 and is 3429000 high; the notes sit at
    // y 5143500 and are also 3429000 high.
    const qint64 inset = width / 8;
    return QByteArray(kDeclaration) + "<p:notesMaster " + kNamespaces +
           "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr "
           "val=\"bg1\"/></p:bgRef></p:bg><p:spTree><p:nvGrpSpPr>"
           "<p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
           placeholderXml(2, "Slide Image Placeholder 1", "sldImg",
                          "noGrp=\"1\" noRot=\"1\" noChangeAspect=\"1\"", inset, height / 8,
                          width - 2 * inset, height * 3 / 8, "") +
           placeholderXml(
               3, "Notes Placeholder 2", "body", "noGrp=\"1\"", inset, height * 9 / 16, width - 2 * inset,
               height * 3 / 8,
               "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody>") +
           "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
           "accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
           "accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/><p:notesStyle><a:lvl1pPr marL=\"0\" algn=\"l\"><a:defRPr "
           "sz=\"1200\">"
           "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mn-lt\"/><a:ea "
           "typeface=\"+mn-ea\"/>"
           "<a:cs typeface=\"+mn-cs\"/></a:defRPr></a:lvl1pPr></p:notesStyle></p:notesMaster>";
}

QByteArray relationshipsXml(const std::vector<std::pair<QString, QString>>& typesAndTargets)
{
    // Ids are numbered rId1, rId2 and so on in the order given. notesParts() uses this only for
    // relationships parts it creates, so no earlier id can clash.
    QByteArray xml = QByteArray(kDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships + "\">";
    int id = 0;
    for (const auto& [type, target] : typesAndTargets) {
        // Each Relationship is built in a small document of its own and printed, so pugixml
        // escapes the type and target as attribute text rather than pasting them raw into the
        // bytes.
        pugi::xml_document one;
        pugi::xml_node relationship = one.append_child("Relationship");
        relationship.append_attribute("Id") = QStringLiteral("rId%1").arg(++id).toUtf8().constData();
        relationship.append_attribute("Type") = (kRelationshipTypes + type.toStdString()).c_str();
        relationship.append_attribute("Target") = target.toUtf8().constData();
        xml += QByteArray::fromStdString(printed(relationship));
    }
    return xml + "</Relationships>";
}

QByteArray savedXml(const pugi::xml_document& document)
{
    std::ostringstream out;
    // Raw output without indentation, so the whitespace a template kept is not joined by new
    // whitespace.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Adds a relationship to a parsed relationships part and returns its id, one not yet taken.
QString addRelationship(pugi::xml_document& relationships, const QString& type, const QString& target)
{
    // Takes the lowest rIdN not present: with rId1 and rId3 taken it returns rId2. Only the tree
    // changes here; storing the part again is left to the caller.
    std::set<std::string> taken;
    for (pugi::xml_node relationship : relationships.document_element().children()) {
        taken.insert(relationship.attribute("Id").as_string());
    }
    int number = 1;
    while (taken.count(QStringLiteral("rId%1").arg(number).toStdString())) {
        ++number;
    }
    const QString id = QStringLiteral("rId%1").arg(number);
    pugi::xml_node relationship = relationships.document_element().append_child("Relationship");
    relationship.append_attribute("Id") = id.toUtf8().constData();
    relationship.append_attribute("Type") = (kRelationshipTypes + type.toStdString()).c_str();
    relationship.append_attribute("Target") = target.toUtf8().constData();
    return id;
}

// The element's qualified name in the prefix its parent's namespace uses, "p:custShowLst".
std::string sameNamespace(const pugi::xml_node& parent, const char* name)
{
    // Under a root named "p:presentation", "custShowLst" becomes "p:custShowLst"; under an
    // unprefixed root the name stays as given.
    const std::string parentName = parent.name();
    const size_t colon = parentName.find(':');
    return colon == std::string::npos ? name : parentName.substr(0, colon + 1) + name;
}

// The prefix bound to the relationships namespace on the root, declared there when missing.
std::string relationshipsPrefix(pugi::xml_node root)
{
    // Returns the prefix without its colon, and callers append ":id". When the root binds the
    // namespace to another prefix, that prefix is used, so the ids written land in the right
    // namespace.
    for (pugi::xml_attribute attribute = root.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const std::string name = attribute.name();
        if (name.rfind("xmlns:", 0) == 0 && std::strcmp(attribute.value(), kRelationshipsNamespace) == 0) {
            return name.substr(6);
        }
    }
    // Declaring xmlns:r changes the presentation root; notesParts() writes that part back in every
    // case where this is called.
    root.append_attribute("xmlns:r") = kRelationshipsNamespace;
    return "r";
}

// Puts `element` among the presentation's children where the schema's sequence wants it: before
// the first of the children that must follow it.
pugi::xml_node insertInOrder(pugi::xml_node root, const char* element,
                             std::initializer_list<const char*> following)
{
    // An existing list is reused, so shows or masters are appended to it rather than a second list
    // being made.
    if (pugi::xml_node existing = child(root, element)) {
        return existing;
    }
    const std::string name = sameNamespace(root, element);
    // Children are walked in document order, so the new element goes before whichever of the
    // listed followers comes first. When none of them is present it is appended last.
    for (pugi::xml_node node : root.children()) {
        for (const char* later : following) {
            if (node.type() == pugi::node_element && std::strcmp(localName(node), later) == 0) {
                return root.insert_child_before(name.c_str(), node);
            }
        }
    }
    return root.append_child(name.c_str());
}

} // namespace

// Owns the open zip and the buffer it may read from. read(), parse() and target() are what every
// part lookup goes through, and parse() keeps a running node count for the whole package.
struct PptxPackage::Archive
{
    // The package bytes when it was opened from memory. The zip source reads them in place without
    // taking ownership, so they must outlive zip; the destructor discards zip first.
    QByteArray bytes;
    zip_t* zip = nullptr;

    // Discarding drops any pending changes and closes the source; the template zip is only ever
    // read.
    ~Archive()
    {
        if (zip) {
            zip_discard(zip);
        }
    }

    QByteArray read(const QString& part) const
    {
        const QByteArray name = part.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Names are looked up exactly, case included, as UTF-8.
        const zip_int64_t index = zip_name_locate(zip, name.constData(), 0);
        if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0) {
            fail(QStringLiteral("The presentation has no part %1.").arg(part));
        }
        // The parts read here are XML of a few kilobytes; a size beyond any real one is a damaged
        // or hostile file, refused before memory is taken for it.
        if (stat.size > kLargestPart) {
            fail(QStringLiteral("The part %1 is larger than any presentation part can be.").arg(part));
        }
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!file) {
            fail(QStringLiteral("The part %1 cannot be read: %2")
                     .arg(part, QString::fromUtf8(zip_strerror(zip))));
        }
        // The buffer is sized from the stored size, and a short read is reported as damage rather
        // than returned truncated.
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size)) {
            fail(QStringLiteral("The part %1 is damaged.").arg(part));
        }
        return content;
    }

    // Parsed only once the bytes are known to keep the package's budget: a tree too deep, too
    // large or in another encoding is refused before the parser builds any of it.
    void parse(pugi::xml_document& document, const QByteArray& xml, const QString& part)
    {
        // xmlProblem() sets the part's node count; it is added to the package's total before the
        // parser runs at all.
        qint64 nodes = 0;
        if (const QString problem = xmlProblem(xml, &nodes); !problem.isEmpty()) {
            throw UnsafePackage(QStringLiteral("its part %1 %2").arg(part, problem));
        }
        // The total carries on from checkPackage(), so parts read later, such as notes or table
        // styles, count against the same limit. Reading a part again counts it again.
        parsedNodes += nodes;
        if (parsedNodes > PackageLimits::kMostNodes) {
            throw UnsafePackage(QStringLiteral("its part %1 takes the package past %2 XML nodes")
                                    .arg(part)
                                    .arg(PackageLimits::kMostNodes));
        }
        // Parsed as UTF-8 with kParse, which keeps comments, declarations and whitespace text;
        // rewrittenSlide() relies on this to write a slide from its tree without losses.
        const pugi::xml_parse_result result =
            document.load_buffer(xml.constData(), size_t(xml.size()), kParse, pugi::encoding_utf8);
        if (!result) {
            fail(QStringLiteral("The part %1 is not well-formed XML: %2")
                     .arg(part, QString::fromUtf8(result.description())));
        }
    }

    bool has(const QString& part) const { return zip_name_locate(zip, part.toUtf8().constData(), 0) >= 0; }

    // The target of the part's relationship with the given id, or of the first one whose type
    // ends in the given word when id is empty. The relationships were parsed once, when the
    // package was checked; a target outside the package is never a part.
    QString target(const QString& part, const QString& id, const char* type = "") const
    {
        // Relationships come from checked, which checkPackage() filled in opened(). An empty part
        // stands for the package root, whose relationships are "_rels/.rels".
        const QString name = relationshipsOf(part);
        const auto found = checked.relationships.find(name);
        if (found == checked.relationships.end()) {
            fail(QStringLiteral("The presentation has no part %1.").arg(name));
        }
        for (const Relationship& relationship : found->second) {
            if (relationship.external) {
                continue;
            }
            // With an id, the exact match is taken. Without one, the first internal relationship
            // whose type ends in "/" plus the word is taken; the slash keeps "slide" from matching
            // a type that ends in "notesSlide".
            if (id.isEmpty() ? relationship.type.endsWith(QLatin1Char('/') + QLatin1String(type))
                             : relationship.id == id) {
                // The target is resolved against the folder of the part that holds the
                // relationship.
                return resolve(folderOf(part), relationship.target);
            }
        }
        fail(QStringLiteral("The part %1 has no relationship %2.")
                 .arg(part, id.isEmpty() ? QString::fromUtf8(type) : id));
    }

    // The package as checkPackage() found it, including every relationships part it parsed.
    CheckedPackage checked;
    qint64 parsedNodes = 0;
};

// A slide or a notes page, read lazily. part and relationshipId are known from opening, while xml,
// document and shapes appear on first use through PptxPackage::slide() or notesText().
struct PptxPackage::Slide
{
    struct Shape
    {
        QString name;
        // The shape's element in document.
        pugi::xml_node node;
        // Null for a shape without text, such as a picture; text() then returns null.
        pugi::xml_node txBody;
        // Paragraphs read from txBody on first access and edited in place. They are written back
        // only when changed is also set.
        std::unique_ptr<TextBody> text;
        // Set by textChanged() or notesTextChanged(). A changed shape whose text was never read is
        // not written.
        bool changed = false;
        // A table this program added; it is written when the slide is.
        std::unique_ptr<TableData> table;
    };

    QString part;
    // The part's bytes as read, kept so that unchanged regions can be copied verbatim when the
    // slide is written.
    QByteArray xml;
    pugi::xml_document document;
    bool loaded = false;
    // Shapes were added or moved: the slide is written from its parsed tree.
    bool restructured = false;
    // Shapes in the order shapeNodes() found them, with added shapes appended. A shape's position
    // is its index plus one; grouping does not renumber the positions.
    std::vector<Shape> shapes;
    // The slide's relationship id in the presentation part.
    QString relationshipId;
    // The notes page (a slide of its own kind), its body placeholder's position, and whether
    // the page was made here rather than read from the template.
    std::unique_ptr<Slide> notes;
    // The one-based position of the body placeholder on the notes page, or 0 until notesText() has
    // found it.
    int notesBody = 0;
    bool notesMade = false;
};

PptxPackage::PptxPackage(const QByteArray& bytes) : m_archive(std::make_unique<Archive>())
{
    // The bytes go into the Archive before the source is made, because the source reads that copy
    // in place.
    m_archive->bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(m_archive->bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source) {
        m_archive->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // libzip does not free a source whose open failed, so it is freed here; opened() then
        // reports the error.
        if (!m_archive->zip) {
            zip_source_free(source);
        }
    }
    // Both constructors end in opened(), which throws when zip is null.
    opened(&error);
}

PptxPackage::PptxPackage(const QString& fileName) : m_archive(std::make_unique<Archive>())
{
    // Only a plain file, opened without waiting on a pipe or reading a device without end.
    const int fd = openPackageFile(fileName);
    int code = 0;
    // On success the zip handle owns the descriptor; it is closed here only when opening failed.
    m_archive->zip = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!m_archive->zip) {
        ::close(fd);
    }
    zip_error_t error;
    // The numeric code is wrapped in a zip_error_t so opened() reports it the same way as the
    // in-memory path does.
    zip_error_init_with_code(&error, code);
    opened(&error);
}

void PptxPackage::opened(zip_error_t* error)
{
    if (!m_archive->zip) {
        const QString why = QString::fromUtf8(zip_error_strerror(error));
        zip_error_fini(error);
        fail(QStringLiteral("The presentation is not a readable zip package: %1").arg(why));
    }
    zip_error_fini(error);
    // checkPackage() runs before anything else reads the package: target() depends on the
    // relationships it parsed, and parse() continues its node count.
    m_archive->checked = checkPackage(m_archive->zip);
    m_archive->parsedNodes = m_archive->checked.parsedNodes;

    // The package root's officeDocument relationship names the presentation part; no fixed name is
    // assumed.
    const QString presentation = m_archive->target(QString(), QString(), "officeDocument");
    m_presentationPart = presentation;
    pugi::xml_document document;
    m_archive->parse(document, m_archive->read(presentation), presentation);
    // Slide numbers follow the order of sldIdLst, not the order of the part names. An entry whose
    // r:id has no relationship makes target() fail.
    const pugi::xml_node list = child(document.document_element(), "sldIdLst");
    for (pugi::xml_node entry : list.children()) {
        // The count is checked before each slide is added, so at most kMostSlides slides are
        // listed.
        if (m_slides.size() >= size_t(PackageLimits::kMostSlides)) {
            throw UnsafePackage(
                QStringLiteral("it lists more than %1 slides").arg(PackageLimits::kMostSlides));
        }
        const QString id = QString::fromUtf8(prefixedAttribute(entry, "id").as_string());
        auto slide = std::make_unique<Slide>();
        slide->part = m_archive->target(presentation, id);
        // Kept for custom shows, which refer to slides by this id.
        slide->relationshipId = id;
        m_slides.push_back(std::move(slide));
    }
}

PptxPackage::~PptxPackage() = default;

int PptxPackage::slideCount() const
{
    return int(m_slides.size());
}

PptxPackage::Slide& PptxPackage::slide(int number)
{
    // Slide numbers are one-based, and the check comes before any read, so a bad number never
    // reaches the zip.
    if (number < 1 || number > slideCount()) {
        fail(QStringLiteral("The presentation has no slide %1; it has %2.").arg(number).arg(slideCount()));
    }
    Slide& slide = *m_slides[size_t(number - 1)];
    // The first access reads and parses the part. Later calls return the same Slide, so trees and
    // edits persist from one call to the next.
    if (!slide.loaded) {
        slide.xml = m_archive->read(slide.part);
        load(slide);
    }
    return slide;
}

void PptxPackage::load(Slide& slide)
{
    {
        // The caller must already have put the part's bytes in slide.xml; both slide() and
        // notesText() do so first.
        m_archive->parse(slide.document, slide.xml, slide.part);
        for (const pugi::xml_node& node : shapeNodes(slide.document)) {
            Slide::Shape shape;
            shape.node = node;
            // The first child whose name starts with "nv" is the non-visual group (nvSpPr,
            // nvPicPr, nvGraphicFramePr and so on), and its cNvPr holds the name. A shape without
            // such a child keeps an empty name.
            for (pugi::xml_node properties : node.children()) {
                if (std::strncmp(localName(properties), "nv", 2) == 0) {
                    shape.name = QString::fromUtf8(child(properties, "cNvPr").attribute("name").as_string());
                    break;
                }
            }
            shape.txBody = child(node, "txBody");
            slide.shapes.push_back(std::move(shape));
        }
        slide.loaded = true;
    }
}

TextBody& PptxPackage::notesText(int number)
{
    // The owner slide is loaded first, so its part name is known for the relationships lookup.
    Slide& owner = slide(number);
    if (!owner.notes) {
        auto notes = std::make_unique<Slide>();
        // When the slide has no relationships part, the document stays empty and the loop below
        // sees no children.
        pugi::xml_document relationships;
        const QString relationshipsPart = relationshipsOf(owner.part);
        if (m_archive->has(relationshipsPart)) {
            m_archive->parse(relationships, m_archive->read(relationshipsPart), relationshipsPart);
        }
        // Should several notesSlide relationships be listed, the last one met is used.
        for (pugi::xml_node relationship : relationships.document_element().children()) {
            if (QString::fromUtf8(relationship.attribute("Type").as_string())
                    .endsWith(QStringLiteral("/notesSlide"))) {
                notes->part = resolve(folderOf(owner.part),
                                      QString::fromUtf8(relationship.attribute("Target").as_string()));
            }
        }
        // With no notes page yet, one is built from notesSlideXml() and flagged. notesParts()
        // later gives it a part name, relationships and a content type.
        if (notes->part.isEmpty()) {
            notes->xml = notesSlideXml();
            owner.notesMade = true;
        } else {
            notes->xml = m_archive->read(notes->part);
        }
        load(*notes);
        // The first shape that holds a body placeholder and also has a text body becomes the notes
        // body, stored one-based.
        for (size_t i = 0; i < notes->shapes.size() && owner.notesBody == 0; ++i) {
            for (pugi::xml_node properties : notes->shapes[i].node.children()) {
                const pugi::xml_node placeholder = child(child(properties, "nvPr"), "ph");
                if (placeholder && std::strcmp(placeholder.attribute("type").as_string(), "body") == 0 &&
                    notes->shapes[i].txBody) {
                    owner.notesBody = int(i) + 1;
                }
            }
        }
        // A notes page without a body placeholder fails, and owner.notes stays empty, so the next
        // call starts over.
        if (owner.notesBody == 0) {
            fail(QStringLiteral("The notes page of slide %1 has no placeholder for notes text.").arg(number));
        }
        owner.notes = std::move(notes);
    }
    Slide::Shape& body = owner.notes->shapes[size_t(owner.notesBody - 1)];
    // Read once; later calls hand out the same TextBody, so edits add up.
    if (!body.text) {
        body.text = std::make_unique<TextBody>(readParagraphs(body.txBody));
    }
    return *body.text;
}

void PptxPackage::notesTextChanged(int number)
{
    Slide& owner = slide(number);
    // Called for its side effect: it makes sure the notes page and its body exist before the flag
    // is set on them.
    notesText(number);
    owner.notes->shapes[size_t(owner.notesBody - 1)].changed = true;
}

void PptxPackage::addCustomShow(const QString& name, const std::vector<int>& slides)
{
    // Numbers are turned into relationship ids, the form a custom show's slide list uses. All
    // numbers are checked before the show is stored, so a bad one records nothing; a repeated
    // number is kept as given.
    std::vector<QString> ids;
    for (const int number : slides) {
        if (number < 1 || number > slideCount()) {
            fail(
                QStringLiteral("The presentation has no slide %1; it has %2.").arg(number).arg(slideCount()));
        }
        ids.push_back(m_slides[size_t(number - 1)]->relationshipId);
    }
    // Nothing is written yet; notesParts() adds the shows to the presentation part when the
    // package is saved.
    m_addedShows.emplace_back(name, ids);
}

std::vector<std::pair<QString, std::vector<int>>> PptxPackage::customShows()
{
    // Maps ids back to slide numbers. An id that no listed slide has is left out, so a show may
    // come back shorter than its own list.
    const auto numbersOf = [&](const std::vector<QString>& ids) {
        std::vector<int> numbers;
        for (const QString& id : ids) {
            for (size_t i = 0; i < m_slides.size(); ++i) {
                if (m_slides[i]->relationshipId == id) {
                    numbers.push_back(int(i) + 1);
                }
            }
        }
        return numbers;
    };
    std::vector<std::pair<QString, std::vector<int>>> shows;
    pugi::xml_document document;
    // The presentation part is read from the template and parsed on each call. The result lists
    // the template's shows first, then those added since, in the order they were added.
    m_archive->parse(document, m_archive->read(m_presentationPart), m_presentationPart);
    for (pugi::xml_node show : child(document.document_element(), "custShowLst").children()) {
        std::vector<QString> ids;
        for (pugi::xml_node entry : child(show, "sldLst").children()) {
            ids.push_back(QString::fromUtf8(prefixedAttribute(entry, "id").as_string()));
        }
        shows.emplace_back(QString::fromUtf8(show.attribute("name").as_string()), numbersOf(ids));
    }
    for (const auto& [name, ids] : m_addedShows) {
        shows.emplace_back(name, numbersOf(ids));
    }
    return shows;
}

QString PptxPackage::unusedPartName(const QString& pattern, const std::map<QString, QByteArray>& taken) const
{
    // Tries the pattern with 1, 2 and so on, and returns the first name not in the template, not
    // in taken and not among the new parts. Notes parts therefore never take a chart's name or
    // each other's.
    for (int number = 1;; ++number) {
        const QString name = pattern.arg(number);
        if (!m_archive->has(name) && !taken.count(name) && !m_newParts.count(name)) {
            return name;
        }
    }
}

// The parts that notes pages and custom shows add or change: new notes slides with their
// relationships, the slides' relationships that lead to them, a notes master (with a theme of
// its own) when the template has none, the presentation part and the content types. A package
// with neither gets nothing here, so its bytes stay as they were.
std::map<QString, QByteArray> PptxPackage::notesParts(std::map<QString, QByteArray>& replaced)
{
    std::map<QString, QByteArray> added;
    std::vector<Slide*> made;
    for (const std::unique_ptr<Slide>& slide : m_slides) {
        if (!slide->notes) {
            continue;
        }
        // Only notes pages whose text was read and marked changed count; a notes page that was
        // only read is left alone.
        const bool changed =
            std::any_of(slide->notes->shapes.begin(), slide->notes->shapes.end(),
                        [](const Slide::Shape& shape) { return shape.changed && shape.text; });
        if (!changed) {
            continue;
        }
        // A notes page read from the template is rewritten under its own part. A made one is held
        // back, because its part name is chosen below.
        if (slide->notesMade) {
            made.push_back(slide.get());
        } else {
            replaced[slide->notes->part] = rewrittenSlide(*slide->notes);
        }
    }
    // With no made page and no added show, the presentation part and the content types are left
    // untouched.
    if (made.empty() && m_addedShows.empty()) {
        return added;
    }

    // Parts the charts changed or added already are changed further from where the charts left
    // them, and kept where the charts put them.
    const auto current = [&](const QString& part) {
        // Looks first at what this save has already replaced, then at the parts made for charts,
        // and only then at the template.
        if (const auto found = replaced.find(part); found != replaced.end()) {
            return found->second;
        }
        if (const auto found = m_newParts.find(part); found != m_newParts.end()) {
            return found->second;
        }
        return m_archive->read(part);
    };
    // A part the charts made stays a new part; any other part becomes a replacement for a template
    // entry.
    const auto store = [&](const QString& part, const QByteArray& xml) {
        if (const auto found = m_newParts.find(part); found != m_newParts.end()) {
            found->second = xml;
        } else {
            replaced[part] = xml;
        }
    };

    pugi::xml_document presentation;
    m_archive->parse(presentation, current(m_presentationPart), m_presentationPart);
    const pugi::xml_node root = presentation.document_element();
    // Fetched before anything is added, since relationshipsPrefix() may declare xmlns:r on the
    // root, and that must be in place before any r:id is written.
    const std::string r = relationshipsPrefix(root);
    pugi::xml_document contentTypes;
    const QString contentTypesPart = QStringLiteral("[Content_Types].xml");
    m_archive->parse(contentTypes, current(contentTypesPart), contentTypesPart);
    // Each new part needs an override naming its content type. The override's part name carries a
    // leading slash, unlike the names used for zip entries.
    const auto override = [&](const QString& part, const QString& type) {
        pugi::xml_node entry = contentTypes.document_element().append_child("Override");
        entry.append_attribute("PartName") = (QLatin1Char('/') + part).toUtf8().constData();
        entry.append_attribute("ContentType") = type.toUtf8().constData();
    };

    if (!made.empty()) {
        QString master;
        // The first notesMasterId names the master that every made notes page points to.
        if (const pugi::xml_node entry = child(child(root, "notesMasterIdLst"), "notesMasterId")) {
            master = m_archive->target(m_presentationPart,
                                       QString::fromUtf8(prefixedAttribute(entry, "id").as_string()));
        } else {
            // The template has no notes master, which every notes page needs: one is added, with a
            // copy of the template's first theme for its colours and fonts.
            QString theme;
            // The first theme listed among the content overrides is copied; a theme typed only by
            // a Default entry is not found here.
            for (pugi::xml_node entry : contentTypes.document_element().children()) {
                if (QString::fromUtf8(entry.attribute("ContentType").as_string()) == kThemeType) {
                    theme = QString::fromUtf8(entry.attribute("PartName").as_string()).mid(1);
                    break;
                }
            }
            if (theme.isEmpty()) {
                fail(QStringLiteral("The presentation has no theme for a notes master."));
            }
            master = unusedPartName(QStringLiteral("ppt/notesMasters/notesMaster%1.xml"), added);
            const pugi::xml_node size = child(root, "notesSz");
            // Both sizes fall back to these defaults when notesSz or its attributes are missing.
            const qint64 width = size.attribute("cx").as_llong(6858000);
            const qint64 height = size.attribute("cy").as_llong(9144000);
            added[master] = notesMasterXml(width, height);
            const QString themeCopy = unusedPartName(QStringLiteral("ppt/theme/theme%1.xml"), added);
            // The copy holds the template theme's bytes unchanged.
            added[themeCopy] = m_archive->read(theme);
            // The new master's only relationship, rId1, leads to the copied theme.
            added[relationshipsOf(master)] =
                relationshipsXml({{QStringLiteral("theme"), relativeTarget(folderOf(master), themeCopy)}});
            override(master, kNotesMasterType);
            override(themeCopy, kThemeType);

            pugi::xml_document relationships;
            const QString relationshipsPart = relationshipsOf(m_presentationPart);
            m_archive->parse(relationships, current(relationshipsPart), relationshipsPart);
            // The presentation's relationships gain the master. Its id goes into a new
            // notesMasterIdLst, placed before the first of the elements the schema puts after it.
            const QString id = pptx::addRelationship(relationships, QStringLiteral("notesMaster"),
                                                     relativeTarget(folderOf(m_presentationPart), master));
            store(relationshipsPart, savedXml(relationships));
            pugi::xml_node list = insertInOrder(root, "notesMasterIdLst",
                                                {"handoutMasterIdLst", "sldIdLst", "sldSz", "notesSz"});
            list.append_child(sameNamespace(root, "notesMasterId").c_str())
                .append_attribute((r + ":id").c_str()) = id.toUtf8().constData();
        }
        // Each made page gets the next free notesSlide name, its own relationships to the master
        // and to its slide, an override, and a notesSlide relationship added to its slide's
        // relationships part.
        for (Slide* slide : made) {
            const QString part = unusedPartName(QStringLiteral("ppt/notesSlides/notesSlide%1.xml"), added);
            slide->notes->part = part;
            // Written through rewrittenSlide(), the same path a changed template slide takes.
            added[part] = rewrittenSlide(*slide->notes);
            added[relationshipsOf(part)] =
                relationshipsXml({{QStringLiteral("notesMaster"), relativeTarget(folderOf(part), master)},
                                  {QStringLiteral("slide"), relativeTarget(folderOf(part), slide->part)}});
            override(part, kNotesSlideType);
            pugi::xml_document relationships;
            const QString relationshipsPart = relationshipsOf(slide->part);
            m_archive->parse(relationships, current(relationshipsPart), relationshipsPart);
            pptx::addRelationship(relationships, QStringLiteral("notesSlide"),
                                  relativeTarget(folderOf(slide->part), part));
            store(relationshipsPart, savedXml(relationships));
        }
        // Content types are stored once, after all overrides for the master, theme and notes pages
        // were added.
        store(contentTypesPart, savedXml(contentTypes));
    }

    if (!m_addedShows.empty()) {
        pugi::xml_node list = insertInOrder(
            root, "custShowLst",
            {"photoAlbum", "custDataLst", "kinsoku", "defaultTextStyle", "modifyVerifier", "extLst"});
        // New shows are numbered from one past the largest id already in the list, or from 0 when
        // there is none. With ids 0 and 4 present, the first new show gets 5.
        unsigned id = 0;
        for (pugi::xml_node show : list.children()) {
            id = std::max(id, show.attribute("id").as_uint() + 1);
        }
        for (const auto& [name, ids] : m_addedShows) {
            pugi::xml_node show = list.append_child(sameNamespace(root, "custShow").c_str());
            // Characters XML cannot hold are left out of the name.
            QString written;
            for (const QChar c : name) {
                // Characters below the space are dropped except for tab, so line feeds and
                // carriage returns go as well.
                if (c >= QLatin1Char(' ') || c == QLatin1Char('\t')) {
                    written += c;
                }
            }
            show.append_attribute("name") = written.toUtf8().constData();
            show.append_attribute("id") = id++;
            pugi::xml_node slides = show.append_child(sameNamespace(root, "sldLst").c_str());
            // Slide references use the relationships prefix found or declared above.
            for (const QString& slideId : ids) {
                slides.append_child(sameNamespace(root, "sld").c_str())
                    .append_attribute((r + ":id").c_str()) = slideId.toUtf8().constData();
            }
        }
    }
    // Once this point is reached the presentation part is always replaced, since a notes master or
    // custom shows may have changed it. The made parts are returned to be appended.
    replaced[m_presentationPart] = savedXml(presentation);
    return added;
}

int PptxPackage::shapeCount(int number)
{
    return int(slide(number).shapes.size());
}

int PptxPackage::shapePosition(int number, const QString& name)
{
    const std::vector<Slide::Shape>& shapes = slide(number).shapes;
    const auto found = std::find_if(shapes.begin(), shapes.end(),
                                    [&](const Slide::Shape& shape) { return shape.name == name; });
    // The first shape with exactly this name wins; 0 means none, since positions start at 1.
    return found == shapes.end() ? 0 : int(found - shapes.begin()) + 1;
}

QString PptxPackage::shapeName(int number, int position)
{
    // at() throws std::out_of_range for a position outside 1 to the count, not
    // om::AutomationError.
    return slide(number).shapes.at(size_t(position - 1)).name;
}

TextBody* PptxPackage::text(int number, int position)
{
    Slide::Shape& shape = slide(number).shapes.at(size_t(position - 1));
    // Shapes without a text body, such as pictures or added tables, have no text, and null tells
    // the caller so.
    if (!shape.txBody) {
        return nullptr;
    }
    if (!shape.text) {
        shape.text = std::make_unique<TextBody>(readParagraphs(shape.txBody));
    }
    return shape.text.get();
}

void PptxPackage::textChanged(int number, int position)
{
    // Only marks the shape. The text was already edited through the TextBody that text() handed
    // out.
    slide(number).shapes.at(size_t(position - 1)).changed = true;
}

om::Rectangle PptxPackage::rectangle(int number, int position)
{
    const Slide::Shape& shape = slide(number).shapes.at(size_t(position - 1));
    // An added table has no size in the tree yet. Its place is the one it was given, and its size
    // is the sum of its column widths and row heights, so widths of 100 and 150 give a width of
    // 250.
    if (shape.table) {
        om::Rectangle at = shape.table->at;
        at.width = 0;
        at.height = 0;
        for (const double w : shape.table->widths) {
            at.width += w;
        }
        for (const double h : shape.table->heights) {
            at.height += h;
        }
        return at;
    }
    const pugi::xml_node xfrm = transformOf(shape.node);
    const pugi::xml_node off = child(xfrm, "off");
    const pugi::xml_node ext = child(xfrm, "ext");
    // A shape that takes its place from the layout has no xfrm; it fails rather than guessing.
    if (!off || !ext) {
        fail(QStringLiteral("The shape %1 on slide %2 has no place of its own; its layout places it.")
                 .arg(shape.name)
                 .arg(number));
    }
    // The EMU attributes are turned into points; a missing attribute reads as 0.
    return om::Rectangle{
        pointsOfEmu(off.attribute("x").as_llong()), pointsOfEmu(off.attribute("y").as_llong()),
        pointsOfEmu(ext.attribute("cx").as_llong()), pointsOfEmu(ext.attribute("cy").as_llong())};
}

void PptxPackage::setRectangle(int number, int position, const om::Rectangle& rectangle)
{
    Slide& on = slide(number);
    Slide::Shape& shape = on.shapes.at(size_t(position - 1));
    // Negative sizes are refused. Moving marks the slide restructured, so it is written from its
    // tree rather than spliced.
    if (rectangle.width < 0 || rectangle.height < 0) {
        fail(QStringLiteral("A shape cannot be %1 by %2 points.").arg(rectangle.width).arg(rectangle.height));
    }
    on.restructured = true;
    // A table only records its new place, which is used when its frame is written.
    if (shape.table) {
        shape.table->at = rectangle;
        return;
    }
    pugi::xml_node xfrm = transformOf(shape.node);
    // A shape with no place of its own gets a new xfrm as the first child of spPr, in the slide's
    // own DrawingML prefix.
    if (!xfrm) {
        pugi::xml_node spPr = child(shape.node, "spPr");
        if (!spPr) {
            fail(QStringLiteral("The shape %1 on slide %2 cannot be moved.").arg(shape.name).arg(number));
        }
        const std::string a = drawingPrefixOf(on.document);
        xfrm = spPr.prepend_child((a + "xfrm").c_str());
        xfrm.append_child((a + "off").c_str());
        xfrm.append_child((a + "ext").c_str());
    }
    pugi::xml_node off = child(xfrm, "off");
    pugi::xml_node ext = child(xfrm, "ext");
    // Each of the four values is set, and the attribute is created when it is absent.
    for (const auto& [node, name, value] :
         {std::tuple{off, "x", rectangle.left}, std::tuple{off, "y", rectangle.top},
          std::tuple{ext, "cx", rectangle.width}, std::tuple{ext, "cy", rectangle.height}}) {
        // A copy of the node handle, because the structured binding is const.
        pugi::xml_node target = node;
        pugi::xml_attribute attribute = target.attribute(name);
        if (!attribute) {
            attribute = target.append_attribute(name);
        }
        attribute.set_value(emuOfPoints(value));
    }
}

// One more than the largest id on the slide, so that every shape's id stays unique there.
unsigned PptxPackage::freeShapeId(Slide& on)
{
    unsigned largest = 0;
    // Every cNvPr anywhere in the slide counts, whatever its prefix, including those inside groups
    // and on added tables. An id that is not a number reads as 0.
    for (const pugi::xpath_node& found : on.document.select_nodes("//*[local-name()='cNvPr']")) {
        largest = std::max(largest, found.node().attribute("id").as_uint());
    }
    return largest + 1;
}

// A new element at the top of the shape tree: after the last shape, before any extension list.
pugi::xml_node PptxPackage::addedShapeNode(Slide& on, const char* kind)
{
    pugi::xml_node tree = child(child(on.document.document_element(), "cSld"), "spTree");
    // The tree's own prefix, such as "p:" for "p:spTree", is given to the new element; an
    // unprefixed tree gives none.
    const std::string prefix = std::string(tree.name()).substr(0, std::string(tree.name()).find(':') + 1);
    const pugi::xml_node extensions = child(tree, "extLst");
    return extensions ? tree.insert_child_before((prefix + kind).c_str(), extensions)
                      : tree.append_child((prefix + kind).c_str());
}

// Returns the copy's position, which is the new last one. Tables cannot be copied.
int PptxPackage::duplicate(int number, int position)
{
    Slide& on = slide(number);
    // text() is called first, so the original's TextBody exists and the copy starts with the same
    // paragraphs, edits included.
    TextBody* const text = this->text(number, position);
    const Slide::Shape& original = on.shapes.at(size_t(position - 1));
    if (original.table) {
        fail(QStringLiteral("A table is not copied."));
    }
    const unsigned id = freeShapeId(on);
    pugi::xml_node copy = addedShapeNode(on, "sp");
    copy = copy.parent().insert_copy_after(original.node, copy);
    copy.parent().remove_child(copy.previous_sibling());
    Slide::Shape shape;
    shape.node = copy;
    // The copy is named after the original with " (continued)", so shapePosition() still finds the
    // original first by its own name.
    shape.name = original.name + QStringLiteral(" (continued)");
    for (pugi::xml_node properties : copy.children()) {
        if (std::strncmp(localName(properties), "nv", 2) == 0) {
            pugi::xml_node cNvPr = child(properties, "cNvPr");
            // The copy takes a fresh id so that ids stay unique on the slide.
            cNvPr.attribute("id").set_value(id);
            cNvPr.attribute("name").set_value(shape.name.toUtf8().constData());
            // A copy is no placeholder: two shapes filling one would confuse the office.
            pugi::xml_node nvPr = child(properties, "nvPr");
            nvPr.remove_child(child(nvPr, "ph"));
            break;
        }
    }
    shape.txBody = child(copy, "txBody");
    // The copied paragraphs are marked changed, so the copy's body is written even if it is never
    // edited again.
    if (text && shape.txBody) {
        shape.text = std::make_unique<TextBody>(*text);
        shape.changed = true;
    }
    on.shapes.push_back(std::move(shape));
    // Restructured, so the slide is written from its tree, which now holds the copy.
    on.restructured = true;
    return int(on.shapes.size());
}

int PptxPackage::addTable(int number, int rows, int columns, const om::Rectangle& rectangle)
{
    // Beyond these a table is no table one could read on a slide; the limit keeps a hostile plan
    // from making a slide of millions of cells.
    constexpr int kMostRows = 1000;
    constexpr int kMostColumns = 100;
    // Zero or negative counts fail the same way as counts that are too large.
    if (rows < 1 || columns < 1 || rows > kMostRows || columns > kMostColumns) {
        fail(QStringLiteral("A table of %1 rows and %2 columns cannot be made.").arg(rows).arg(columns));
    }
    Slide& on = slide(number);
    const unsigned id = freeShapeId(on);
    Slide::Shape shape;
    shape.node = addedShapeNode(on, "graphicFrame");
    shape.name = QStringLiteral("Table %1").arg(id);
    const std::string a = drawingPrefixOf(on.document);
    pugi::xml_node frame = shape.node;
    // The frame's own prefix, taken from its name, is used for the elements added to it.
    const std::string p = std::string(frame.name()).substr(0, std::string(frame.name()).find(':') + 1);
    // The frame is written in full when the slide is; until then it carries its id.
    pugi::xml_node cNvPr =
        frame.append_child((p + "nvGraphicFramePr").c_str()).append_child((p + "cNvPr").c_str());
    cNvPr.append_attribute("id") = id;
    cNvPr.append_attribute("name") = shape.name.toUtf8().constData();
    // TableData keeps the rows, columns and place. rewrittenSlide() reads the id back from this
    // cNvPr when it writes the full frame.
    shape.table = std::make_unique<TableData>(rows, columns, rectangle);
    on.shapes.push_back(std::move(shape));
    on.restructured = true;
    return int(on.shapes.size());
}

// Null for any shape that addTable() did not add.
TableData* PptxPackage::table(int number, int position)
{
    return slide(number).shapes.at(size_t(position - 1)).table.get();
}

// The template's own default table style, when the package defines it; else none, and tables
// are coloured from the theme.
QString PptxPackage::tableStyleId()
{
    // Worked out once per package: after the first call the optional stays set, even to an empty
    // string.
    if (m_tableStyleId) {
        return *m_tableStyleId;
    }
    m_tableStyleId = QString();
    try {
        // Any failure to find or read the part leaves the empty id set above.
        const QString part = m_archive->target(m_presentationPart, QString(), "tableStyles");
        pugi::xml_document styles;
        m_archive->parse(styles, m_archive->read(part), part);
        const QString def = QString::fromUtf8(styles.document_element().attribute("def").as_string());
        for (pugi::xml_node style : styles.document_element().children()) {
            // The default is used only when a tblStyle with that styleId is defined in the part.
            if (!def.isEmpty() && std::strcmp(localName(style), "tblStyle") == 0 &&
                QString::fromUtf8(style.attribute("styleId").as_string()) == def) {
                m_tableStyleId = def;
            }
        }
    } catch (const om::AutomationError&) {
        // No table styles part, or one that cannot be read: the theme's colours serve.
    }
    return *m_tableStyleId;
}

namespace {

const char* const kChartType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
const char* const kPackageType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
const char* const kChartContentType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char* const kWorkbookContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// For "p:sp" this gives "p:". With no colon, find returns npos, npos + 1 wraps to 0, and the
// prefix is empty.
std::string prefixOf(const pugi::xml_node& node)
{
    const std::string name = node.name();
    return name.substr(0, name.find(':') + 1);
}

// A shape's <p:spPr> with its place; lines going left or up are flipped, as the format draws
// every shape from its top left corner.
pugi::xml_node placedProperties(pugi::xml_node shape, const std::string& p, const std::string& a,
                                const om::Rectangle& at, bool flipH = false, bool flipV = false)
{
    pugi::xml_node spPr = shape.append_child((p + "spPr").c_str());
    pugi::xml_node xfrm = spPr.append_child((a + "xfrm").c_str());
    // flipH and flipV make the line run from the opposite corner of its box, since the box itself
    // always starts at its top left.
    if (flipH) {
        xfrm.append_attribute("flipH") = "1";
    }
    if (flipV) {
        xfrm.append_attribute("flipV") = "1";
    }
    pugi::xml_node off = xfrm.append_child((a + "off").c_str());
    off.append_attribute("x") = emuOfPoints(at.left);
    off.append_attribute("y") = emuOfPoints(at.top);
    pugi::xml_node ext = xfrm.append_child((a + "ext").c_str());
    ext.append_attribute("cx") = emuOfPoints(at.width);
    ext.append_attribute("cy") = emuOfPoints(at.height);
    return spPr;
}

void geometry(pugi::xml_node spPr, const std::string& a, const char* preset)
{
    // A preset shape with an empty adjustment list, so the preset's own defaults apply.
    pugi::xml_node geometry = spPr.append_child((a + "prstGeom").c_str());
    geometry.append_attribute("prst") = preset;
    geometry.append_child((a + "avLst").c_str());
}

void schemeFill(pugi::xml_node parent, const std::string& a, const char* colour)
{
    parent.append_child((a + "solidFill").c_str())
        .append_child((a + "schemeClr").c_str())
        .append_attribute("val") = colour;
}

pugi::xml_node line(pugi::xml_node spPr, const std::string& a, int width, const char* colour)
{
    // An outline of the given width, filled with a colour from the theme.
    pugi::xml_node ln = spPr.append_child((a + "ln").c_str());
    ln.append_attribute("w") = width;
    schemeFill(ln, a, colour);
    return ln;
}

// The non-visual properties every shape starts with: its id and name, and the kind's own.
void nonVisual(pugi::xml_node shape, const std::string& p, const char* group, const char* own, unsigned id,
               const QString& name)
{
    pugi::xml_node nv = shape.append_child((p + group).c_str());
    pugi::xml_node cNvPr = nv.append_child((p + "cNvPr").c_str());
    cNvPr.append_attribute("id") = id;
    cNvPr.append_attribute("name") = name.toUtf8().constData();
    // The kind's own element (cNvSpPr, cNvCxnSpPr and so on) is left empty, as is nvPr, so the
    // shape is no placeholder.
    nv.append_child((p + own).c_str());
    nv.append_child((p + "nvPr").c_str());
}

} // namespace

// Registers a node already placed in the tree as the next position and marks the slide
// restructured. Its text body, if any, is picked up, so text() works on text boxes.
int PptxPackage::addedShape(Slide& on, pugi::xml_node node, const QString& name)
{
    Slide::Shape shape;
    shape.node = node;
    shape.name = name;
    shape.txBody = child(node, "txBody");
    on.shapes.push_back(std::move(shape));
    on.restructured = true;
    return int(on.shapes.size());
}

QString PptxPackage::freePartName(const QString& folder, const QString& stem, const QString& extension)
{
    for (int number = 1;; ++number) {
        // Folder "ppt/charts", stem "chart" and extension "xml" give "ppt/charts/chart1.xml", then
        // chart2.xml when that name is in the template or already new.
        const QString name = QStringLiteral("%1/%2%3.%4").arg(folder, stem).arg(number).arg(extension);
        if (m_newParts.count(name) == 0 &&
            zip_name_locate(m_archive->zip, name.toUtf8().constData(), 0) < 0) {
            return name;
        }
    }
}

// The id of a new relationship from the part to the target (relative to the part's folder).
QString PptxPackage::addRelationship(const QString& part, const QString& type, const QString& target)
{
    const QString name = relationshipsOf(part);
    // The relationships part is parsed once into m_changedXml, and later relationships go into the
    // same tree; packageChanges() writes it out when the package is saved.
    std::unique_ptr<pugi::xml_document>& document = m_changedXml[name];
    if (!document) {
        document = std::make_unique<pugi::xml_document>();
        // A relationships part made in this session, or absent from the template, starts as an
        // empty Relationships root; only a template part is read and parsed.
        if (m_newParts.count(name) != 0 ||
            zip_name_locate(m_archive->zip, name.toUtf8().constData(), 0) < 0) {
            pugi::xml_node root = document->append_child("Relationships");
            root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
        } else {
            m_archive->parse(*document, m_archive->read(name), name);
        }
    }
    pugi::xml_node root = document->document_element();
    QStringList taken;
    for (pugi::xml_node relationship : root.children()) {
        taken.append(QString::fromUtf8(relationship.attribute("Id").as_string()));
    }
    QString id;
    // The search starts at one past the number of ids: with rId1 and rId3 taken it tries rId3,
    // finds it taken, and returns rId4.
    for (int number = int(taken.size()) + 1; id.isEmpty() || taken.contains(id); ++number) {
        id = QStringLiteral("rId%1").arg(number);
    }
    pugi::xml_node relationship = root.append_child("Relationship");
    relationship.append_attribute("Id") = id.toUtf8().constData();
    // Unlike the free addRelationship(), this takes the type in full; the chart code passes whole
    // type names.
    relationship.append_attribute("Type") = type.toUtf8().constData();
    relationship.append_attribute("Target") = target.toUtf8().constData();
    return id;
}

// A content type for the part (an override), or for every part of the extension (a default).
void PptxPackage::addContentType(const QString& part, const QString& type, const QString& extension)
{
    const QString name = QStringLiteral("[Content_Types].xml");
    // The content types part is parsed once into m_changedXml, and all additions go into that
    // tree.
    std::unique_ptr<pugi::xml_document>& document = m_changedXml[name];
    if (!document) {
        document = std::make_unique<pugi::xml_document>();
        m_archive->parse(*document, m_archive->read(name), name);
    }
    pugi::xml_node root = document->document_element();
    // A default for an extension that is already listed, in any case, is not added again; an
    // override is always added.
    if (!extension.isEmpty()) {
        for (pugi::xml_node entry : root.children()) {
            if (std::strcmp(localName(entry), "Default") == 0 &&
                QString::fromUtf8(entry.attribute("Extension").as_string())
                        .compare(extension, Qt::CaseInsensitive) == 0) {
                return;
            }
        }
        // Defaults come before overrides.
        pugi::xml_node entry = root.prepend_child("Default");
        entry.append_attribute("Extension") = extension.toUtf8().constData();
        entry.append_attribute("ContentType") = type.toUtf8().constData();
        return;
    }
    pugi::xml_node entry = root.append_child("Override");
    entry.append_attribute("PartName") = (u'/' + part).toUtf8().constData();
    entry.append_attribute("ContentType") = type.toUtf8().constData();
}

std::map<QString, QByteArray> PptxPackage::packageChanges()
{
    std::map<QString, QByteArray> changed;
    // Every changed XML tree is serialised, relationships and content types alike.
    for (const auto& [name, document] : m_changedXml) {
        std::ostringstream out;
        document->save(out, "", pugi::format_raw, pugi::encoding_utf8);
        changed[name] = QByteArray::fromStdString(out.str());
    }
    // A relationships part that did not exist is a new part.
    for (auto it = changed.begin(); it != changed.end();) {
        // A name not found in the template zip moves to m_newParts, so addEntries() appends it
        // instead of looking for an entry to replace.
        if (zip_name_locate(m_archive->zip, it->first.toUtf8().constData(), 0) < 0) {
            m_newParts[it->first] = it->second;
            it = changed.erase(it);
        } else {
            ++it;
        }
    }
    return changed;
}

int PptxPackage::addChart(int number, const om::ChartContent& content, const om::Rectangle& rectangle)
{
    // The limit bounds categories times series: with 100 categories, 100 series is the most
    // allowed.
    constexpr int kMostValues = 10000;
    if (content.categories.isEmpty() || content.seriesNames.isEmpty() ||
        content.values.size() != content.seriesNames.size() ||
        content.categories.size() * content.seriesNames.size() > kMostValues) {
        fail(QStringLiteral("A chart needs at least one category and one series, each series a value per "
                            "category."));
    }
    for (const QList<double>& values : content.values) {
        if (values.size() != content.categories.size()) {
            fail(QStringLiteral("A chart's series needs a value per category."));
        }
    }
    Slide& on = slide(number);
    // The chart and its workbook take the first free numbered names under ppt/charts and
    // ppt/embeddings.
    const QString chart =
        freePartName(QStringLiteral("ppt/charts"), QStringLiteral("chart"), QStringLiteral("xml"));
    const QString workbook =
        freePartName(QStringLiteral("ppt/embeddings"), QStringLiteral("chartData"), QStringLiteral("xlsx"));
    // The chart's relationship to its workbook is made before the chart part, because the chart
    // XML needs its id.
    const QString workbookId = addRelationship(chart, QString::fromUtf8(kPackageType),
                                               QStringLiteral("../embeddings/") + workbook.section(u'/', -1));
    m_newParts[workbook] = chartWorkbook(content);
    m_newParts[chart] = chartPart(content, workbookId);
    // The chart gets an override. xlsx workbooks get a default by extension, which is added once.
    addContentType(chart, QString::fromUtf8(kChartContentType));
    addContentType(workbook, QString::fromUtf8(kWorkbookContentType), QStringLiteral("xlsx"));
    // The slide gains a relationship to the chart, and the graphic frame below refers to it by
    // this id.
    const QString chartId = addRelationship(on.part, QString::fromUtf8(kChartType),
                                            QStringLiteral("../charts/") + chart.section(u'/', -1));

    const unsigned id = freeShapeId(on);
    const QString name = QStringLiteral("Chart %1").arg(id);
    pugi::xml_node frame = addedShapeNode(on, "graphicFrame");
    const std::string p = prefixOf(frame);
    const std::string a = drawingPrefixOf(on.document);
    nonVisual(frame, p, "nvGraphicFramePr", "cNvGraphicFramePr", id, name);
    // A graphic frame's xfrm sits directly under the frame, in the presentation prefix, which is
    // why transformOf() looks there first.
    pugi::xml_node xfrm = frame.append_child((p + "xfrm").c_str());
    pugi::xml_node off = xfrm.append_child((a + "off").c_str());
    off.append_attribute("x") = emuOfPoints(rectangle.left);
    off.append_attribute("y") = emuOfPoints(rectangle.top);
    pugi::xml_node ext = xfrm.append_child((a + "ext").c_str());
    ext.append_attribute("cx") = emuOfPoints(rectangle.width);
    ext.append_attribute("cy") = emuOfPoints(rectangle.height);
    pugi::xml_node data =
        frame.append_child((a + "graphic").c_str()).append_child((a + "graphicData").c_str());
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    // The chart reference declares its own c and r namespaces, so it does not depend on the slide
    // root's declarations.
    pugi::xml_node reference = data.append_child("c:chart");
    reference.append_attribute("xmlns:c") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    reference.append_attribute("xmlns:r") =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    reference.append_attribute("r:id") = chartId.toUtf8().constData();
    return addedShape(on, frame, name);
}

int PptxPackage::addLine(int number, double beginX, double beginY, double endX, double endY)
{
    Slide& on = slide(number);
    const unsigned id = freeShapeId(on);
    const QString name = QStringLiteral("Line %1").arg(id);
    pugi::xml_node shape = addedShapeNode(on, "cxnSp");
    const std::string p = prefixOf(shape);
    const std::string a = drawingPrefixOf(on.document);
    nonVisual(shape, p, "nvCxnSpPr", "cNvCxnSpPr", id, name);
    // The box always has its top left at the smaller coordinates. Begin (100, 50) and end (20, 80)
    // give left 20, top 50, width 80 and height 30. Since endX < beginX, the line is flipped
    // horizontally and still runs from upper right to lower left.
    const om::Rectangle at{std::min(beginX, endX), std::min(beginY, endY), std::abs(endX - beginX),
                           std::abs(endY - beginY)};
    pugi::xml_node spPr = placedProperties(shape, p, a, at, endX < beginX, endY < beginY);
    geometry(spPr, a, "line");
    // The line's colour is the theme's accent1.
    line(spPr, a, 28575, "accent1");
    return addedShape(on, shape, name);
}

int PptxPackage::addOval(int number, const om::Rectangle& rectangle)
{
    Slide& on = slide(number);
    const unsigned id = freeShapeId(on);
    const QString name = QStringLiteral("Oval %1").arg(id);
    pugi::xml_node shape = addedShapeNode(on, "sp");
    const std::string p = prefixOf(shape);
    const std::string a = drawingPrefixOf(on.document);
    nonVisual(shape, p, "nvSpPr", "cNvSpPr", id, name);
    pugi::xml_node spPr = placedProperties(shape, p, a, rectangle);
    geometry(spPr, a, "ellipse");
    // Filled with the theme's accent1 and outlined in its bg1.
    schemeFill(spPr, a, "accent1");
    line(spPr, a, 12700, "bg1");
    return addedShape(on, shape, name);
}

int PptxPackage::addTextbox(int number, const om::Rectangle& rectangle)
{
    Slide& on = slide(number);
    const unsigned id = freeShapeId(on);
    const QString name = QStringLiteral("TextBox %1").arg(id);
    pugi::xml_node shape = addedShapeNode(on, "sp");
    const std::string p = prefixOf(shape);
    const std::string a = drawingPrefixOf(on.document);
    nonVisual(shape, p, "nvSpPr", "cNvSpPr", id, name);
    child(child(shape, "nvSpPr"), "cNvSpPr").append_attribute("txBox") = "1";
    pugi::xml_node spPr = placedProperties(shape, p, a, rectangle);
    geometry(spPr, a, "rect");
    spPr.append_child((a + "noFill").c_str());
    pugi::xml_node body = shape.append_child((p + "txBody").c_str());
    pugi::xml_node bodyPr = body.append_child((a + "bodyPr").c_str());
    bodyPr.append_attribute("wrap") = "square";
    // txBox marks the shape as a text box. Insets of 0 put the text flush with the given
    // rectangle, and normAutofit lets the text shrink to fit.
    for (const char* inset : {"lIns", "tIns", "rIns", "bIns"}) {
        bodyPr.append_attribute(inset) = "0";
    }
    bodyPr.append_child((a + "normAutofit").c_str());
    body.append_child((a + "lstStyle").c_str());
    // A single empty paragraph, so the body is complete and text() has something to read.
    body.append_child((a + "p").c_str());
    return addedShape(on, shape, name);
}

int PptxPackage::group(int number, const std::vector<int>& positions)
{
    Slide& on = slide(number);
    if (positions.empty()) {
        fail(QStringLiteral("A group needs shapes."));
    }
    // The bounds start from the first member's rectangle and grow to cover all of them.
    // rectangle() fails for a member with no place of its own, before anything is changed.
    om::Rectangle bounds = rectangle(number, positions.front());
    for (const int position : positions) {
        bounds = bounds.united(rectangle(number, position));
    }
    const unsigned id = freeShapeId(on);
    const QString name = QStringLiteral("Group %1").arg(id);
    pugi::xml_node member = on.shapes.at(size_t(positions.front() - 1)).node;
    const std::string p = prefixOf(member);
    const std::string a = drawingPrefixOf(on.document);
    // The group goes where the first listed shape was, inside that shape's parent.
    pugi::xml_node group = member.parent().insert_child_before((p + "grpSp").c_str(), member);
    nonVisual(group, p, "nvGrpSpPr", "cNvGrpSpPr", id, name);
    pugi::xml_node xfrm = group.append_child((p + "grpSpPr").c_str()).append_child((a + "xfrm").c_str());
    // The children keep their own places: the group's child space is its own space.
    for (const auto& [kind, x, y, cx, cy] : {std::tuple{"off", "x", "y", bounds.left, bounds.top},
                                             std::tuple{"ext", "cx", "cy", bounds.width, bounds.height},
                                             std::tuple{"chOff", "x", "y", bounds.left, bounds.top},
                                             std::tuple{"chExt", "cx", "cy", bounds.width, bounds.height}}) {
        pugi::xml_node node = xfrm.append_child((a + kind).c_str());
        node.append_attribute(x) = emuOfPoints(cx);
        node.append_attribute(y) = emuOfPoints(cy);
    }
    // Members move into the group in the order given, which becomes their drawing order inside it.
    // Their entries in shapes keep their positions and now point inside the group.
    for (const int position : positions) {
        group.append_move(on.shapes.at(size_t(position - 1)).node);
    }
    return addedShape(on, group, name);
}

// The slide with each changed text body written anew. The new bodies are put into the slide's
// own bytes in place of the old ones, so the rest of the slide keeps its very bytes. Should that
// not read back as the same shapes with the new bodies (a body closed in an unusual way, or a
// comment inside it that looks like its end), the whole slide is written from its parsed tree.
QByteArray PptxPackage::rewrittenSlide(Slide& slide)
{
    std::vector<std::pair<pugi::xml_node, size_t>> changedBodies;
    std::map<size_t, std::string> bodies;
    for (size_t i = 0; i < slide.shapes.size(); ++i) {
        const Slide::Shape& shape = slide.shapes[i];
        // Only bodies whose text was read and marked changed, and which exist, are written;
        // writeTextBody() makes each new body from the shape and its paragraphs.
        if (shape.changed && shape.text && shape.txBody) {
            changedBodies.emplace_back(shape.txBody, i);
            bodies[i] = writeTextBody(shape.node, shape.txBody, *shape.text);
        }
    }
    const auto starts =
        slide.restructured ? std::nullopt : bodyStarts(slide.xml, slide.document, changedBodies);
    const std::vector<std::pair<qsizetype, size_t>> changed = starts.value_or(decltype(changed){});
    QByteArray xml;
    qsizetype copied = 0;
    bool spliced = starts.has_value();
    for (const auto& [start, index] : changed) {
        const QByteArray end = QByteArray("</") + slide.shapes[index].txBody.name() + '>';
        // A start before the end of what was already copied means one body lies inside another.
        // Splicing is given up then, just as when no closing tag is found.
        const qsizetype close = start < copied ? -1 : slide.xml.indexOf(end, start);
        if (close < 0) {
            spliced = false;
            break;
        }
        // The bytes from the previous body's end to this body's start are copied unchanged, then
        // the new body. Copying resumes after the old closing tag.
        xml += slide.xml.mid(copied, start - copied);
        xml += QByteArray::fromStdString(bodies[index]);
        copied = close + end.size();
    }
    xml += slide.xml.mid(copied);

    pugi::xml_document check;
    // The spliced bytes are parsed and compared shape by shape. Unchanged shapes must print as
    // before, and changed ones must hold exactly the written body; any difference falls through to
    // the tree path.
    if (!slide.restructured && spliced && check.load_buffer(xml.constData(), size_t(xml.size()), kParse)) {
        const std::vector<pugi::xml_node> shapes = shapeNodes(check);
        bool same = shapes.size() == slide.shapes.size();
        for (size_t i = 0; same && i < shapes.size(); ++i) {
            const auto body = bodies.find(i);
            same = body == bodies.end() ? printed(shapes[i]) == printed(slide.shapes[i].node)
                                        : printed(child(shapes[i], "txBody")) == body->second;
        }
        if (same) {
            return xml;
        }
    }
    // Tree path: added tables are written in full first, each frame emptied and rebuilt with the
    // id its cNvPr carried.
    for (Slide::Shape& shape : slide.shapes) {
        if (!shape.table) {
            continue;
        }
        pugi::xml_node frame = shape.node;
        const unsigned id = child(child(frame, "nvGraphicFramePr"), "cNvPr").attribute("id").as_uint();
        while (frame.first_child()) {
            frame.remove_child(frame.first_child());
        }
        const std::string name = frame.name();
        const std::string p = name.substr(0, name.find(':') + 1);
        writeTableFrame(frame, p, drawingPrefixOf(slide.document), id, shape.name, shape.table->at,
                        *shape.table, tableStyleId());
    }
    // Each new body replaces the old txBody in the tree, and shape.txBody is pointed at the new
    // node so a later write finds it.
    for (const auto& [index, body] : bodies) {
        Slide::Shape& shape = slide.shapes[index];
        pugi::xml_document written;
        // The written body is parsed in a document of its own, copied in after the old body, and
        // only then is the old one removed.
        written.load_buffer(body.data(), body.size(), kParse);
        const pugi::xml_node inserted =
            shape.node.insert_copy_after(written.document_element(), shape.txBody);
        shape.node.remove_child(shape.txBody);
        shape.txBody = inserted;
    }
    std::ostringstream out;
    slide.document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

std::map<QString, QByteArray> PptxPackage::rewrittenSlides()
{
    std::map<QString, QByteArray> replaced;
    for (const std::unique_ptr<Slide>& slide : m_slides) {
        // A slide is written when any shape with read text is marked changed, or when shapes were
        // added or moved; the others keep their template bytes.
        if (std::any_of(slide->shapes.begin(), slide->shapes.end(),
                        [](const Slide::Shape& shape) { return shape.changed && shape.text; }) ||
            slide->restructured) {
            replaced[slide->part] = rewrittenSlide(*slide);
        }
    }
    // Relationships and content types changed for charts join the replacements, while new
    // relationships parts go to m_newParts instead. merge leaves an entry in place when its name
    // is already a key.
    replaced.merge(packageChanges());
    return replaced;
}

QString PptxPackage::addEntries(zip_t* out, const std::map<QString, QByteArray>& replaced,
                                const std::map<QString, QByteArray>& added)
{
    zip_t* in = m_archive->zip;
    // Template entries are copied in their own order and under their raw names, so the output
    // keeps the template's layout.
    const zip_int64_t entries = zip_get_num_entries(in, 0);
    time_t firstTime = 0;
    time_t lastTime = 0;
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char* name = zip_get_name(in, zip_uint64_t(index), ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        if (!name || zip_stat_index(in, zip_uint64_t(index), 0, &stat) != 0) {
            return QStringLiteral("The template's entry %1 cannot be read.").arg(index);
        }
        // A template entry whose name is among the replaced parts is written from memory instead.
        const auto content = replaced.find(QString::fromUtf8(name));
        // Unchanged parts are copied as they are stored, without being unpacked and packed again.
        zip_source_t* source = content == replaced.end()
                                   ? zip_source_zip(out, in, zip_uint64_t(index), ZIP_FL_COMPRESSED, 0, -1)
                                   : zip_source_buffer(out, content->second.constData(),
                                                       zip_uint64_t(content->second.size()), 0);
        const zip_int64_t added = source ? zip_file_add(out, name, source, ZIP_FL_ENC_GUESS) : -1;
        if (added < 0) {
            if (source) {
                zip_source_free(source);
            }
            return QStringLiteral("The part %1 cannot be written: %2")
                .arg(QString::fromUtf8(name), QString::fromUtf8(zip_strerror(out)));
        }
        // The external attributes are carried over so that stored file modes survive.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(in, zip_uint64_t(index), 0, &system, &attributes);
        zip_file_set_external_attributes(out, zip_uint64_t(added), 0, system, attributes);
        // The template's own times, never the clock's: the same plan gives the same bytes.
        zip_file_set_mtime(out, zip_uint64_t(added), stat.mtime, 0);
        // The first and last entries' times are kept for the new entries below.
        if (index == 0) {
            firstTime = stat.mtime;
        }
        lastTime = stat.mtime;
    }
    // Added charts and their workbooks come last, with the template's last time; the notes
    // parts follow in name order with the first entry's time, for the same reason.
    std::vector<std::tuple<QString, const QByteArray*, time_t>> newEntries;
    // m_newParts is a map, so charts, workbooks and new relationships parts are appended in name
    // order.
    for (const auto& [name, content] : m_newParts) {
        newEntries.emplace_back(name, &content, lastTime);
    }
    for (const auto& [name, content] : added) {
        // A part already appended among the chart parts is written only once, with the chart time.
        if (m_newParts.count(name) == 0) {
            newEntries.emplace_back(name, &content, firstTime);
        }
    }
    for (const auto& [name, content, time] : newEntries) {
        const QByteArray entryName = name.toUtf8();
        zip_source_t* source = zip_source_buffer(out, content->constData(), zip_uint64_t(content->size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(out, entryName.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) {
                zip_source_free(source);
            }
            return QStringLiteral("The part %1 cannot be written: %2")
                .arg(name, QString::fromUtf8(zip_strerror(out)));
        }
        zip_file_set_mtime(out, zip_uint64_t(index), time, 0);
    }
    return {};
}

QByteArray PptxPackage::save()
{
    // Slides are rewritten first, so notesParts() can build on the replacements they made and
    // override them.
    std::map<QString, QByteArray> replaced = rewrittenSlides();
    const std::map<QString, QByteArray> added = notesParts(replaced);
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source receives the output, and ZIP_TRUNCATE starts the archive empty.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* out = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!out) {
        if (buffer) {
            zip_source_free(buffer);
        }
        fail(QStringLiteral("No package could be made in memory."));
    }
    // Keeps the buffer alive past zip_close, which would otherwise free it, so the finished bytes
    // can be read back.
    zip_source_keep(buffer);
    QString problem = addEntries(out, replaced, added);
    // libzip writes the entries only at zip_close, reading the unchanged ones from the template at
    // that time.
    if (problem.isEmpty() && zip_close(out) != 0) {
        problem =
            QStringLiteral("The package could not be written: %1").arg(QString::fromUtf8(zip_strerror(out)));
    }
    QByteArray result;
    zip_stat_t stat;
    // On failure the partial archive is discarded; on success the finished bytes are read back
    // from the buffer.
    if (!problem.isEmpty()) {
        zip_discard(out);
    } else if (zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &stat) == 0) {
            result.resize(qsizetype(stat.size));
            if (zip_source_read(buffer, result.data(), stat.size) != zip_int64_t(stat.size)) {
                problem = QStringLiteral("The package could not be read back from memory.");
            }
        }
        zip_source_close(buffer);
    }
    // Drops the reference taken by zip_source_keep, in both cases.
    zip_source_free(buffer);
    if (!problem.isEmpty()) {
        fail(problem);
    }
    return result;
}

void PptxPackage::saveAs(const QString& fileName)
{
    std::map<QString, QByteArray> replaced = rewrittenSlides();
    const std::map<QString, QByteArray> added = notesParts(replaced);
    int code = 0;
    // ZIP_CREATE and ZIP_TRUNCATE start a fresh archive at fileName. The entries are written only
    // when zip_close runs, and the template entries are read from the template at that moment.
    zip_t* out = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!out) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral("%1 cannot be written: %2").arg(fileName, why));
    }
    QString problem = addEntries(out, replaced, added);
    if (problem.isEmpty() && zip_close(out) != 0) {
        problem =
            QStringLiteral("%1 could not be written: %2").arg(fileName, QString::fromUtf8(zip_strerror(out)));
    }
    // A failed write is discarded rather than closed.
    if (!problem.isEmpty()) {
        zip_discard(out);
        fail(problem);
    }
}

} // namespace deckwright::pptx
