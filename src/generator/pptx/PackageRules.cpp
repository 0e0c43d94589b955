/*
 * Checks a presentation package, given as a file or as bytes in memory, and returns one line per
 * broken rule. Checker runs three passes in a fixed order. listEntries indexes the zip's entries
 * by lower-case name. checkContentTypes gives each entry a content type from [Content_Types].xml.
 * followRelationships walks breadth-first from _rels/.rels through every reachable part, checking
 * targets, content types, relationship ids and shape ids. Every XML read goes through parse, which
 * enforces the per-part and running size limits before pugixml sees a byte. Faults are gathered
 * rather than thrown, so one run reports all of them.
 */
#include "generator/pptx/PackageRules.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <vector>
#include <zip.h>

namespace deckwright::pptx {
namespace {

// A package larger than this in XML is not one we write; it is refused rather than read whole.
constexpr zip_uint64_t kLargestPart = 64 * 1024 * 1024;
// Caps the XML read in one run, summed over every parse, including [Content_Types].xml and each
// .rels part.
constexpr zip_uint64_t kLargestXml = 256 * 1024 * 1024;

// Both the transitional and the strict spelling of the relationships namespace; an attribute whose
// prefix is bound to either of them names a relationship id.
const char* const kRelationshipNamespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};

// The text after the first colon, or the whole name when there is none: "p:sldId" gives "sldId".
const char* localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The text before the first colon, or empty when there is none: "r:embed" gives "r".
QString prefixOf(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? QString::fromUtf8(name, int(colon - name)) : QString();
}

// The kind of relationship an element's relationship attribute must name: the last word of the
// relationship's type. Elements not listed only need the id to be there.
QString expectedKind(const char* element, const char* attribute)
{
    struct Expected
    {
        const char* element;
        const char* attribute;
        const char* kind;
    };
    // Both columns are local names, so any prefix matches. Example: <a:blip r:embed="rId2"> passes
    // only if the Type of rId2 ends in "/image".
    static const Expected kExpected[] = {
        {"sldId", "id", "slide"},
        {"sld", "id", "slide"},
        {"sldMasterId", "id", "slideMaster"},
        {"notesMasterId", "id", "notesMaster"},
        {"handoutMasterId", "id", "handoutMaster"},
        {"sldLayoutId", "id", "slideLayout"},
        {"blip", "embed", "image"},
        {"blip", "link", "image"},
        {"chart", "id", "chart"},
        {"oleObj", "id", "oleObject"},
        {"relIds", "dm", "diagramData"},
        {"relIds", "lo", "diagramLayout"},
        {"relIds", "qs", "diagramQuickStyle"},
        {"relIds", "cs", "diagramColors"},
        {"regular", "id", "font"},
        {"bold", "id", "font"},
        {"italic", "id", "font"},
        {"boldItalic", "id", "font"},
        {"tags", "id", "tags"},
    };
    for (const Expected& expected : kExpected) {
        if (std::strcmp(element, expected.element) == 0 && std::strcmp(attribute, expected.attribute) == 0) {
            return QString::fromLatin1(expected.kind);
        }
    }
    return {};
}

// "ppt/slides/slide1.xml" gives "ppt/slides"; a part at the package root gives an empty folder.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// The .rels part sits in a _rels folder beside its source: "ppt/slides/slide1.xml" gives
// "ppt/slides/_rels/slide1.xml.rels". With no slash, slash + 1 is 0, so "a.xml" gives
// "_rels/a.xml.rels".
QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship's target as a part name: relative to the folder of its source part, or from
// the package root when it starts with "/"; percent escapes decoded, a fragment left off. Empty
// when it climbs out of the package.
QString resolve(const QString& folder, QString target)
{
    // With no '#', indexOf gives -1 and left(-1) keeps the whole target.
    target = target.left(target.indexOf(QLatin1Char('#')));
    target = QUrl::fromPercentEncoding(target.toUtf8());
    // Example: folder "ppt/slides" with "../slideLayouts/slideLayout1.xml" gives
    // "ppt/slideLayouts/slideLayout1.xml". "/ppt/presentation.xml" ignores the folder.
    // "../../../x" pops "slides" and "ppt", then finds nothing left to pop and returns empty.
    QStringList parts = target.startsWith(QLatin1Char('/'))
                            ? QStringList()
                            : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            if (parts.isEmpty()) {
                return {};
            }
            parts.removeLast();
        } else if (piece != QLatin1String(".")) {
            parts.append(piece);
        }
    }
    return parts.join(QLatin1Char('/'));
}

// Only parts with these endings are parsed for relationship ids and shape ids. Any other part,
// such as a picture, is checked only for reachability and content type.
bool isXmlPart(const QString& name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Only the kind is kept, because that is all visit and checkContentType compare.
struct Relationship
{
    QString kind; // the last word of its type: "slide", "image"...
};

// checkOpened makes one Checker per open zip and calls run once; all findings accumulate in
// m_faults.
class Checker
{
public:
    explicit Checker(zip_t* zip) : m_zip(zip) {}

    QStringList run()
    {
        // The order matters: checkContentTypes and followRelationships look entries up in the maps
        // listEntries fills. checkContentType, called while following relationships, reads the
        // types checkContentTypes stored.
        listEntries();
        checkContentTypes();
        followRelationships();
        return m_faults;
    }

private:
    void fault(const QString& part, const QString& what)
    {
        m_faults.append(part + QStringLiteral(": ") + what);
    }

    // The lookup ignores case, matching how listEntries keys m_entries.
    bool has(const QString& name) const { return m_entries.count(name.toLower()) != 0; }

    // Part names compare without regard to case, so two entries that differ only in case are
    // the same part twice.
    void listEntries()
    {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            const char* raw = zip_get_name(m_zip, zip_uint64_t(index), 0);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            // Directory entries, whose names end in '/', and entries with no name are skipped, so
            // they need neither a content type nor a relationship.
            if (name.isEmpty() || name.endsWith(QLatin1Char('/'))) {
                continue;
            }
            // The first of two names that are equal apart from case keeps the index. The second is
            // reported and left out of m_order, so it is not also reported as unreached.
            if (!m_entries.emplace(name.toLower(), zip_uint64_t(index)).second) {
                fault(name, QStringLiteral("the zip holds this entry twice"));
                continue;
            }
            m_order.append(name);
            m_names.emplace(name.toLower(), name);
        }
    }

    // Reads and parses one entry by name. On any failure it records a fault and returns false, so
    // callers simply skip the part.
    bool parse(const QString& name, pugi::xml_document& document)
    {
        const auto entry = m_entries.find(name.toLower());
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (entry == m_entries.end() || zip_stat_index(m_zip, entry->second, 0, &stat) != 0) {
            fault(name, QStringLiteral("cannot be read"));
            return false;
        }
        // stat.size is the uncompressed size from the zip directory, and it bounds the buffer
        // allocated below. Example: with 250 MB already read, a 10 MB part is refused because 260
        // MB exceeds 256 MB.
        if (stat.size > kLargestPart || m_xmlRead + stat.size > kLargestXml) {
            fault(name, QStringLiteral("too large to check"));
            return false;
        }
        // The size is counted before reading, so a part that then fails to read still uses its
        // share.
        m_xmlRead += stat.size;
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(m_zip, entry->second, 0);
        const zip_int64_t read = file ? zip_fread(file, content.data(), stat.size) : -1;
        if (file) {
            zip_fclose(file);
        }
        // A read of fewer bytes than the directory states counts as unreadable, so a truncated
        // part is never parsed.
        if (read != zip_int64_t(stat.size)) {
            fault(name, QStringLiteral("cannot be read"));
            return false;
        }
        const pugi::xml_parse_result result =
            document.load_buffer(content.constData(), size_t(content.size()), pugi::parse_default);
        if (!result) {
            fault(name,
                  QStringLiteral("is not well-formed XML (%1)").arg(QString::fromUtf8(result.description())));
            return false;
        }
        return true;
    }

    void checkContentTypes()
    {
        const QString name = QStringLiteral("[Content_Types].xml");
        pugi::xml_document types;
        if (!has(name)) {
            fault(name, QStringLiteral("missing, so no part has a content type"));
            return;
        }
        if (!parse(name, types)) {
            return;
        }
        std::map<QString, QString> defaults;
        std::map<QString, QString> overrides;
        // A Default element maps an extension and an Override maps a part name. Both maps are
        // keyed in lower case so lookups ignore case, and elements are matched by local name
        // whatever their prefix.
        for (pugi::xml_node node : types.document_element().children()) {
            const QString type = QString::fromUtf8(node.attribute("ContentType").as_string());
            if (std::strcmp(localName(node.name()), "Default") == 0) {
                defaults[QString::fromUtf8(node.attribute("Extension").as_string()).toLower()] = type;
            } else if (std::strcmp(localName(node.name()), "Override") == 0) {
                overrides[QString::fromUtf8(node.attribute("PartName").as_string()).toLower()] = type;
            }
        }
        for (const QString& part : std::as_const(m_order)) {
            const QString extension = part.mid(part.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            // PartName values start with "/" and entry names do not, hence the added slash: entry
            // "ppt/slides/slide1.xml" looks up "/ppt/slides/slide1.xml".
            const auto override = overrides.find(QLatin1Char('/') + part.toLower());
            const auto byExtension = defaults.find(extension);
            // An Override wins over the Default for the part's extension.
            if (override != overrides.end()) {
                m_types[part.toLower()] = override->second;
            } else if (part.contains(QLatin1Char('.')) && byExtension != defaults.end()) {
                m_types[part.toLower()] = byExtension->second;
            } else if (part != name) {
                fault(part, QStringLiteral("has no content type"));
            }
        }
    }

    // From the package's own relationships to every part they reach, checking each
    // relationship's target and each reached part's relationship ids and shape ids.
    void followRelationships()
    {
        QSet<QString> reached;
        // The empty string stands for the package root, whose relationships live in _rels/.rels.
        // The vector grows while it is walked, so it is indexed by position rather than held by an
        // iterator.
        std::vector<QString> queue{QString()};
        for (size_t next = 0; next < queue.size(); ++next) {
            const QString source = queue[next];
            const QString relsName =
                source.isEmpty() ? QStringLiteral("_rels/.rels") : relationshipsOf(source);
            std::map<QString, Relationship> relationships;
            pugi::xml_document rels;
            // A part whose .rels is missing or fails to parse still reaches checkPart below with
            // an empty map, so every relationship id it names is reported.
            if (has(relsName) && parse(relsName, rels)) {
                // A .rels part counts as reached once its source is, which keeps the final sweep
                // from reporting it.
                reached.insert(relsName.toLower());
                for (pugi::xml_node node : rels.document_element().children()) {
                    if (node.type() != pugi::node_element) {
                        continue;
                    }
                    const QString id = QString::fromUtf8(node.attribute("Id").as_string());
                    const QString type = QString::fromUtf8(node.attribute("Type").as_string());
                    // The kind is the text after the last "/" of Type: ".../relationships/slide"
                    // gives "slide". A duplicated id keeps the kind of its first entry.
                    if (!relationships
                             .emplace(id, Relationship{type.mid(type.lastIndexOf(QLatin1Char('/')) + 1)})
                             .second) {
                        fault(relsName, QStringLiteral("relationship id %1 is used twice").arg(id));
                    }
                    // External relationships were entered into the map above, so a part may name
                    // them, but their targets are not looked for inside the package.
                    if (QString::fromUtf8(node.attribute("TargetMode").as_string()) ==
                        QLatin1String("External")) {
                        continue;
                    }
                    const QString target = QString::fromUtf8(node.attribute("Target").as_string());
                    const QString part = resolve(folderOf(source), target);
                    if (part.isEmpty() || !has(part)) {
                        fault(relsName,
                              QStringLiteral("relationship %1 points at %2, which is not in the package")
                                  .arg(id, target));
                    } else if (!reached.contains(part.toLower())) {
                        // A part's content type is checked against the kind of the first
                        // relationship that reaches it. The part is queued once, under its name as
                        // written in the zip, so a target that differs only in case still finds
                        // the entry.
                        checkContentType(part, relationships.at(id).kind);
                        reached.insert(part.toLower());
                        queue.push_back(m_names.at(part.toLower()));
                    }
                }
            }
            // The root has no part of its own, and only XML parts are parsed for ids.
            if (!source.isEmpty() && isXmlPart(source)) {
                checkPart(source, relationships);
            }
        }
        // After the walk, every entry not reached is a fault. [Content_Types].xml is never a
        // relationship target, so it is exempt.
        for (const QString& part : std::as_const(m_order)) {
            if (part != QLatin1String("[Content_Types].xml") && !reached.contains(part.toLower())) {
                fault(part, part.endsWith(QLatin1String(".rels"))
                                ? QStringLiteral("belongs to no part of the package")
                                : QStringLiteral("is not reached by any relationship"));
            }
        }
    }

    // A part reached as a slide, master, layout, theme, notes or chart must say so in its
    // content type; a strict program will not read a slide typed as plain XML.
    void checkContentType(const QString& part, const QString& kind)
    {
        static const std::map<QString, QString> kExpected = {
            {QStringLiteral("officeDocument"), QStringLiteral("main+xml")},
            {QStringLiteral("slide"), QStringLiteral(".slide+xml")},
            {QStringLiteral("slideLayout"), QStringLiteral(".slideLayout+xml")},
            {QStringLiteral("slideMaster"), QStringLiteral(".slideMaster+xml")},
            {QStringLiteral("notesSlide"), QStringLiteral(".notesSlide+xml")},
            {QStringLiteral("notesMaster"), QStringLiteral(".notesMaster+xml")},
            {QStringLiteral("theme"), QStringLiteral(".theme+xml")},
            {QStringLiteral("chart"), QStringLiteral(".chart+xml")},
        };
        // Types are compared by their ending:
        // "application/vnd.openxmlformats-officedocument.presentationml.slide+xml" passes for a
        // slide, "application/xml" does not. Kinds not in the table are not checked here, and
        // parts with no type were already reported.
        const auto expected = kExpected.find(kind);
        const auto type = m_types.find(part.toLower());
        if (expected != kExpected.end() && type != m_types.end() &&
            !type->second.endsWith(expected->second)) {
            fault(part,
                  QStringLiteral("is reached as a %1 but its content type is %2").arg(kind, type->second));
        }
    }

    // Walks the part's elements without recursion, however deep they nest. Shapes that an
    // mc:Fallback repeats from its mc:Choice share their ids by design, so ids there are not
    // counted.
    void checkPart(const QString& name, const std::map<QString, Relationship>& relationships)
    {
        pugi::xml_document document;
        if (!parse(name, document)) {
            return;
        }
        // Prefixes bound to a relationships namespace are gathered as the walk meets their
        // declarations and then hold for the rest of the part. shapeIds and reported are kept per
        // part.
        QSet<QString> relationshipPrefixes;
        std::set<long long> shapeIds;
        std::set<long long> reported;
        const pugi::xml_node root = document.document_element();
        // The outermost mc:Fallback being walked, or null. While it is set, visit is given no id
        // set.
        pugi::xml_node fallback;
        pugi::xml_node node = root;
        // Preorder walk: step into the first child if there is one, else climb until a node has a
        // next sibling, stopping at the root.
        while (node) {
            if (node.type() == pugi::node_element) {
                visit(name, node, relationships, relationshipPrefixes, fallback ? nullptr : &shapeIds,
                      reported);
            }
            const pugi::xml_node first = node.first_child();
            if (first) {
                // Only the outermost Fallback is kept, so leaving a nested Fallback does not turn
                // id counting back on too early.
                if (!fallback && std::strcmp(localName(node.name()), "Fallback") == 0) {
                    fallback = node;
                }
                node = first;
                continue;
            }
            while (node != root && !node.next_sibling()) {
                node = node.parent();
                // Leaving the Fallback's subtree turns id counting back on before its next sibling
                // is visited.
                if (node == fallback) {
                    fallback = {};
                }
            }
            node = node == root ? pugi::xml_node() : node.next_sibling();
        }
    }

    void visit(const QString& part, const pugi::xml_node& element,
               const std::map<QString, Relationship>& relationships, QSet<QString>& prefixes,
               std::set<long long>* shapeIds, std::set<long long>& reported)
    {
        for (pugi::xml_attribute attribute : element.attributes()) {
            const char* name = attribute.name();
            // A declaration binds a prefix when its value is one of the relationships namespaces;
            // it names no relationship itself.
            if (std::strncmp(name, "xmlns:", 6) == 0) {
                for (const char* space : kRelationshipNamespaces) {
                    if (std::strcmp(attribute.value(), space) == 0) {
                        prefixes.insert(QString::fromUtf8(name + 6));
                    }
                }
                continue;
            }
            const QString prefix = prefixOf(name);
            // Unprefixed attributes and attributes of other namespaces are not relationship ids.
            if (prefix.isEmpty() || !prefixes.contains(prefix)) {
                continue;
            }
            const QString id = QString::fromUtf8(attribute.value());
            const auto relationship = relationships.find(id);
            if (relationship == relationships.end()) {
                fault(part, QStringLiteral("%1 of <%2> names relationship %3, which the part does not have")
                                .arg(QString::fromUtf8(name), QString::fromUtf8(element.name()), id));
                continue;
            }
            // Both names are reduced to local names, so <a:blip r:embed="rId2"> looks up "blip"
            // and "embed".
            const QString kind = expectedKind(localName(element.name()), localName(name));
            if (!kind.isEmpty() && relationship->second.kind != kind) {
                fault(part, QStringLiteral("%1 of <%2> needs a %3 relationship, but %4 is a %5")
                                .arg(QString::fromUtf8(name), QString::fromUtf8(element.name()), kind, id,
                                     relationship->second.kind));
            }
        }
        // cNvPr carries a shape's id, and a missing or unreadable id reads as -1, so two such
        // shapes count as sharing -1. The reported set makes an id used three times give one
        // fault, not two.
        if (shapeIds && std::strcmp(localName(element.name()), "cNvPr") == 0) {
            const long long id = element.attribute("id").as_llong(-1);
            if (!shapeIds->insert(id).second && reported.insert(id).second) {
                fault(part, QStringLiteral("shape id %1 is used more than once").arg(id));
            }
        }
    }

    zip_t* m_zip;
    std::map<QString, zip_uint64_t> m_entries; // lower-case name to index
    std::map<QString, QString> m_names;        // lower-case name to the name as written
    std::map<QString, QString> m_types;        // lower-case name to its content type
    QStringList m_order;                       // names as written, in the zip's order
    // Bytes of XML read by every parse so far, kept under kLargestXml.
    zip_uint64_t m_xmlRead = 0;
    QStringList m_faults;
};

// A null zip gives one line built from libzip's message; otherwise the result is the Checker's
// findings. The zip is discarded afterwards, so nothing is written back.
QStringList checkOpened(zip_t* zip, const zip_error_t& error)
{
    if (!zip) {
        // zip_error_strerror takes a non-const pointer, so it is given a copy of the const error.
        zip_error_t copy = error;
        return {QStringLiteral("not a readable zip (%1)").arg(QString::fromUtf8(zip_error_strerror(&copy)))};
    }
    QStringList faults = Checker(zip).run();
    zip_discard(zip);
    return faults;
}

} // namespace

QStringList packageRuleFaults(const QString& fileName)
{
    int code = 0;
    // QFile::encodeName gives the name in the local file system's encoding. zip_open reports
    // failure only as an int code, which is turned into a zip_error_t below for the message.
    zip_t* zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QStringList faults = checkOpened(zip, error);
    zip_error_fini(&error);
    return faults;
}

QStringList packageRuleFaults(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 means libzip does not free the data of bytes. bytes outlives the zip, because
    // checkOpened discards the zip before returning.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // A zip that opens takes the source; when it does not open, the source is freed here.
    if (source && !zip) {
        zip_source_free(source);
    }
    QStringList faults = checkOpened(zip, error);
    zip_error_fini(&error);
    return faults;
}

} // namespace deckwright::pptx
