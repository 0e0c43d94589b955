/*
 * Vets a template package before anything else parses it. openPackageFile checks the path is a
 * plain file no larger than kLargestFile, and openArchive hands its descriptor to libzip.
 * checkPackage then walks each entry: its name, duplicates without regard to case, its file type,
 * encryption and the unpacked total, and for XML parts their size, encoding, declarations, nesting
 * depth and listed slides, found by byte scans; only .rels parts are parsed, into relationships.
 * templateRefusal turns an UnsafePackage into a message and can also refuse external links, while
 * copyWithoutExternalLinks writes a copy whose relationship parts lack every relationship that
 * would be fetched. Each archive opened here is discarded on every path, including throws.
 */
#include "generator/pptx/PackageBudget.h"

#include "plan/ShownText.h"
#include "shell/FileDescriptor.h"
#include "shell/SystemError.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pugixml.hpp>
#include <sstream>
#include <sys/stat.h>
#include <zip.h>

namespace deckwright::pptx {
namespace {

using Limits = PackageLimits;

// Never returns, so each check can be followed by code that assumes the check passed.
[[noreturn]] void refuse(const QString& entry, const QString& why)
{
    throw UnsafePackage(QStringLiteral("its entry %1 %2").arg(shownText(entry), why));
}

// Whole megabytes, truncated: 1.5 MB shows as "1 MB".
QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

// False when fewer bytes remain than `text` has, so it never reads past `end`.
bool startsWith(const char* at, const char* end, const char* text)
{
    const size_t length = std::strlen(text);
    return size_t(end - at) >= length && std::memcmp(at, text, length) == 0;
}

// memchr jumps to the next byte that could begin `text`, then compares in full; returns the first
// occurrence lying wholly before `end`. `text` must be non-empty.
const char* find(const char* at, const char* end, const char* text)
{
    const size_t length = std::strlen(text);
    for (; size_t(end - at) >= length; ++at) {
        at = static_cast<const char*>(std::memchr(at, text[0], size_t(end - at)));
        if (!at || size_t(end - at) < length) {
            return nullptr;
        }
        if (std::memcmp(at, text, length) == 0) {
            return at;
        }
    }
    return nullptr;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF, and no zero byte (which XML never holds, and which UTF-16 text is full of).
bool isUtf8(const char* at, const char* end)
{
    // Lead bytes C0 and C1 (always overlong), F5 to FF, and continuation bytes 80 to BF standing
    // alone fall to the final else and fail.
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop) {
        const unsigned c = *p;
        if (c == 0) {
            return false;
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        // The continuation bytes must all lie before `stop`: a lead E2 with only one byte after it
        // fails here.
        if (stop - p <= more) {
            return false;
        }
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (p[i] & 0x3F);
        }
        // Three-byte forms below U+0800 are overlong (E0 80 80) and D800 to DFFF are surrogates;
        // four-byte forms below U+10000 are overlong and F4 90 and up exceed U+10FFFF. Two-byte
        // overlongs were already excluded by starting at C2.
        if ((more == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (more == 3 && (value < 0x10000 || value > 0x10FFFF))) {
            return false;
        }
        p += more + 1;
    }
    return true;
}

// Why an entry's name does not name a part inside the package, or empty.
QString nameProblem(const QString& name)
{
    // Refuses absolute paths, backslashes and a first segment ending in ':' (a drive or scheme
    // such as "C:"), then control characters, then empty, "." and ".." segments. "ppt//x.xml"
    // splits into "ppt", "" and "x.xml", an empty piece that is not last, and is refused; the
    // folder entry "ppt/" passes.
    if (name.isEmpty()) {
        return QStringLiteral("has no name");
    }
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.section(QLatin1Char('/'), 0, 0).endsWith(QLatin1Char(':'))) {
        return QStringLiteral("names a place outside the package");
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral("has a control character in its name");
        }
    }
    const QStringList pieces = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // A folder entry ends in "/", leaving one empty piece at the end.
        if ((piece.isEmpty() && i + 1 < pieces.size()) || piece == QLatin1String(".") ||
            piece == QLatin1String("..")) {
            return QStringLiteral("names a place outside the package");
        }
    }
    return {};
}

// Chosen by extension alone, without case; entries with other extensions are counted in the
// unpacked total but never read.
bool isXmlPart(const QString& name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Reads the whole uncompressed entry; fewer bytes than `size` refuse the package rather than
// return partial content.
QByteArray readEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const QString& name)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        refuse(name, QStringLiteral("cannot be read: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    }
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, content.data(), size);
    zip_fclose(file);
    if (read != zip_int64_t(size)) {
        refuse(name, QStringLiteral("is damaged"));
    }
    return content;
}

// Each element child of the root becomes one relationship; a missing attribute gives an empty
// string, and TargetMode is compared without case, so "external" also counts.
std::vector<Relationship> parseRelationships(const QByteArray& xml, const QString& name)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default,
                              pugi::encoding_utf8)) {
        refuse(name, QStringLiteral("is not well-formed XML"));
    }
    std::vector<Relationship> relationships;
    for (pugi::xml_node node : document.document_element().children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        Relationship relationship;
        relationship.id = QString::fromUtf8(node.attribute("Id").as_string());
        relationship.type = QString::fromUtf8(node.attribute("Type").as_string());
        relationship.target = QString::fromUtf8(node.attribute("Target").as_string());
        relationship.external = QString::fromUtf8(node.attribute("TargetMode").as_string())
                                    .compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        relationships.push_back(relationship);
    }
    return relationships;
}

// How many elements of the given local name (any prefix) the XML bytes hold, counted in one pass
// over the tags without parsing: the slide list of a presentation can be counted before any
// reader spends time on each of its entries.
qint64 elementsNamed(const QByteArray& xml, const QByteArray& localName)
{
    // Each '<' is followed by a name that runs to whitespace, '>' or '/'. An end tag's name is
    // therefore empty and never counted, while a self-closing tag counts once:
    // "<p:sldIdLst><p:sldId id='256'/></p:sldIdLst>" counts 1 for "sldId". The comparison is
    // case-sensitive.
    qint64 count = 0;
    const char* at = xml.constData();
    const char* const end = at + xml.size();
    while ((at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at))))) {
        ++at;
        const char* nameEnd = at;
        while (nameEnd < end && *nameEnd != '>' && *nameEnd != '/' && *nameEnd != ' ' && *nameEnd != '\t' &&
               *nameEnd != '\r' && *nameEnd != '\n') {
            ++nameEnd;
        }
        const char* colon = static_cast<const char*>(std::memchr(at, ':', size_t(nameEnd - at)));
        const char* local = colon ? colon + 1 : at;
        if (nameEnd - local == localName.size() &&
            std::memcmp(local, localName.constData(), size_t(localName.size())) == 0) {
            ++count;
        }
        at = nameEnd;
    }
    return count;
}

// A presentation lists its slides in its main part (sldId in a .pptx, draw:page in an .odp);
// every reader, the office among them, spends time on each entry, so a short file that lists
// tens of thousands keeps it busy for minutes. Counted in every XML part, which also covers a
// main part under an unusual name.
void countSlides(const QString& name, const QByteArray& xml, qint64* slides)
{
    *slides += elementsNamed(xml, "sldId");
    // "page" is counted only in parts named content.xml, the main part of an .odp.
    if (name.compare(QLatin1String("content.xml"), Qt::CaseInsensitive) == 0) {
        *slides += elementsNamed(xml, "page");
    }
    // The total runs across all parts, so the package is refused in whichever part takes it past
    // kMostSlides, and that part is named.
    if (*slides > Limits::kMostSlides) {
        refuse(name,
               QStringLiteral("lists more than %1 slides, more than any template").arg(Limits::kMostSlides));
    }
}

// libzip takes over the descriptor only when it succeeds, so the failure path closes it itself
// before throwing. Errors from openPackageFile leave as they are, an AutomationError for a file
// that cannot be opened.
zip_t* openArchive(const QString& fileName)
{
    const int fd = openPackageFile(fileName);
    int code = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw UnsafePackage(QStringLiteral("it is not a zip package, as every template is: %1").arg(why));
    }
    return archive;
}

} // namespace

// Internal targets are never fetched. External local targets (file:, or a leading slash or
// backslash) always are; any other external target is unless the type ends in "/hyperlink". A web
// hyperlink is thus kept, while a file: hyperlink or an externally linked image counts.
bool Relationship::fetched() const
{
    if (!external) {
        return false;
    }
    const bool localFile = target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
                           target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1Char('\\'));
    return localFile || !type.endsWith(QLatin1String("/hyperlink"));
}

// One "part: id -> target" line per fetched relationship, each piece passed through shownText.
QStringList CheckedPackage::externalLinks() const
{
    QStringList links;
    for (const auto& [part, list] : relationships) {
        for (const Relationship& relationship : list) {
            if (relationship.fetched()) {
                links.append(
                    QStringLiteral("%1: %2 -> %3")
                        .arg(shownText(part), shownText(relationship.id), shownText(relationship.target)));
            }
        }
    }
    return links;
}

// Rejects UTF-16 byte-order marks and skips a UTF-8 one. A declared encoding must read "utf-8" or
// "utf8" in any case; a declaration without an encoding is accepted, and one whose value is not
// properly quoted yields an empty name and is refused.
QString xmlProblem(const QByteArray& xml, qint64* nodes)
{
    const char* at = xml.constData();
    const char* const end = at + xml.size();
    if (startsWith(at, end, "\xFE\xFF") || startsWith(at, end, "\xFF\xFE")) {
        return QStringLiteral("is written in UTF-16, not in UTF-8");
    }
    if (startsWith(at, end, "\xEF\xBB\xBF")) {
        at += 3;
    }
    if (startsWith(at, end, "<?xml")) {
        const char* close = find(at, end, "?>");
        const char* encoding = close ? find(at, close, "encoding") : nullptr;
        if (encoding) {
            const char* quote = encoding + 8;
            while (quote < close && *quote != '"' && *quote != '\'') {
                ++quote;
            }
            const char* last =
                quote < close
                    ? static_cast<const char*>(std::memchr(quote + 1, *quote, size_t(close - quote - 1)))
                    : nullptr;
            const QByteArray name = last ? QByteArray(quote + 1, last - quote - 1).toLower() : QByteArray();
            if (name != "utf-8" && name != "utf8") {
                return QStringLiteral("declares the encoding %1, not UTF-8").arg(QString::fromLatin1(name));
            }
        }
    }
    if (!isUtf8(at, end)) {
        return QStringLiteral("is not UTF-8 text");
    }
    // Counts nodes as it goes: each run of text before a tag, each quoted attribute value and each
    // markup item. "<a x='1'>hi</a>" counts 4: the attribute and the start tag, the text, the end
    // tag.
    int depth = 0;
    while (at < end) {
        const char* open = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        // Also true when no '<' is left but bytes remain, so trailing text is counted before the
        // loop ends.
        if (open != at) {
            ++*nodes; // text
        }
        if (!open) {
            break;
        }
        at = open + 1;
        const char* close = nullptr;
        if (startsWith(at, end, "!--")) {
            close = find(at + 3, end, "-->");
            at = close ? close + 3 : end;
        } else if (startsWith(at, end, "![CDATA[")) {
            close = find(at, end, "]]>");
            at = close ? close + 3 : end;
        } else if (startsWith(at, end, "!")) {
            return QStringLiteral("declares a document type or entities, which may reach outside it");
        } else if (startsWith(at, end, "?")) {
            close = find(at, end, "?>");
            at = close ? close + 2 : end;
        } else if (startsWith(at, end, "/")) {
            close = static_cast<const char*>(std::memchr(at, '>', size_t(end - at)));
            at = close ? close + 1 : end;
            --depth;
        } else {
            // Inside quotes a '>' does not end the tag, so a value such as a=">" is skipped
            // correctly.
            char quote = 0;
            for (; at < end; ++at) {
                if (quote) {
                    quote = *at == quote ? 0 : quote;
                } else if (*at == '"' || *at == '\'') {
                    quote = *at;
                    ++*nodes; // an attribute
                } else if (*at == '>') {
                    close = at;
                    break;
                }
            }
            at = close ? close + 1 : end;
            // Self-closing tags do not deepen the nesting; an unterminated comment, CDATA section,
            // instruction or tag leaves `close` null and is reported below.
            if (close && close[-1] != '/' && ++depth > Limits::kDeepest) {
                return QStringLiteral("nests elements deeper than %1 levels").arg(Limits::kDeepest);
            }
        }
        ++*nodes;
        if (!close) {
            return QStringLiteral("ends inside a tag");
        }
    }
    return {};
}

CheckedPackage checkPackage(zip_t* archive)
{
    CheckedPackage checked;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    // A negative count is libzip's error and is refused like an excess.
    if (entries < 0 || entries > Limits::kMostEntries) {
        throw UnsafePackage(QStringLiteral("it has %1 entries; a template has at most %2")
                                .arg(entries)
                                .arg(Limits::kMostEntries));
    }
    qint64 unpacked = 0;
    qint64 xml = 0;
    qint64 nodes = 0;
    qint64 slides = 0;
    QSet<QString> names;
    for (zip_int64_t index = 0; index < entries; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            throw UnsafePackage(QStringLiteral("its entry %1 cannot be read").arg(index));
        }
        const QString name = QString::fromUtf8(stat.name);
        if (const QString problem = nameProblem(name); !problem.isEmpty()) {
            refuse(name, problem);
        }
        // Part names are compared without regard to case; two entries of one name leave it to
        // each reader which one it takes.
        if (names.contains(name.toLower())) {
            refuse(name, QStringLiteral("appears twice"));
        }
        names.insert(name.toLower());
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // For Unix archives the high 16 bits of the external attributes hold the file mode; an
            // unset type, a plain file or a folder is accepted, and links, devices and pipes are
            // refused. Archives from other systems are not checked here.
            const mode_t type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                refuse(name, QStringLiteral("is a link or a special file, not a plain one"));
            }
        }
        // Encryption is refused only when libzip reports the method as known.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            refuse(name, QStringLiteral("is encrypted"));
        }
        // Each size is capped at the limit plus one before adding, and the sum is checked after
        // each addition, so it stays below twice the limit plus two and cannot overflow.
        unpacked += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(Limits::kMostUnpacked) + 1));
        if (unpacked > Limits::kMostUnpacked) {
            refuse(
                name,
                QStringLiteral("takes the package past %1 unpacked").arg(megabytes(Limits::kMostUnpacked)));
        }
        if (!isXmlPart(name)) {
            continue;
        }
        // The single-part limit is checked before the XML total, and both before reading, so no
        // more is read than the limits allow.
        if (stat.size > zip_uint64_t(Limits::kLargestXmlPart)) {
            refuse(name, QStringLiteral("is an XML part of %1; a part may hold %2")
                             .arg(megabytes(qint64(stat.size)), megabytes(Limits::kLargestXmlPart)));
        }
        xml += qint64(stat.size);
        if (xml > Limits::kMostXml) {
            refuse(name, QStringLiteral("takes the package's XML past %1").arg(megabytes(Limits::kMostXml)));
        }
        const QByteArray bytes = readEntry(archive, zip_uint64_t(index), stat.size, name);
        qint64 partNodes = 0;
        if (const QString problem = xmlProblem(bytes, &partNodes); !problem.isEmpty()) {
            refuse(name, problem);
        }
        // Slides are counted in every XML part, not only the main one.
        countSlides(name, bytes, &slides);
        // Only .rels parts are parsed, so only their nodes count against kMostNodes; parsedNodes
        // reports that total.
        if (name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) {
            nodes += partNodes;
            if (nodes > Limits::kMostNodes) {
                refuse(name, QStringLiteral("takes the package past %1 XML nodes").arg(Limits::kMostNodes));
            }
            checked.relationships[name] = parseRelationships(bytes, name);
        }
    }
    checked.parsedNodes = nodes;
    return checked;
}

int openPackageFile(const QString& fileName)
{
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; fstat then checks the very
    // file that was opened.
    FileDescriptor fd(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        throw om::AutomationError(
            QStringLiteral("%1 cannot be opened: %2").arg(fileName, systemError(error)));
    }
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw UnsafePackage(
            QStringLiteral("%1 is not a plain file but a pipe, a device or a folder").arg(fileName));
    }
    if (status.st_size > Limits::kLargestFile) {
        throw UnsafePackage(QStringLiteral("%1 is larger than %2, more than any template")
                                .arg(fileName, megabytes(Limits::kLargestFile)));
    }
    return fd.release();
}

// An empty result means the package is acceptable. Only UnsafePackage becomes a message; an open
// failure leaves as an AutomationError. `externalLinks` is filled even when links are allowed, and
// left untouched when the package is refused.
QString templateRefusal(const QString& fileName, bool refuseLinks, QStringList* externalLinks)
{
    try {
        zip_t* archive = openArchive(fileName);
        CheckedPackage checked;
        // The archive is discarded before any exception leaves, then the exception is rethrown to
        // the outer handler.
        try {
            checked = checkPackage(archive);
        } catch (...) {
            zip_discard(archive);
            throw;
        }
        zip_discard(archive);
        const QStringList links = checked.externalLinks();
        if (externalLinks) {
            *externalLinks = links;
        }
        if (refuseLinks && !links.isEmpty()) {
            return QStringLiteral("it links to files or addresses outside itself, which a deck would fetch "
                                  "(%1)")
                .arg(links.join(QStringLiteral("; ")));
        }
    } catch (const UnsafePackage& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The source package is checked first, and any refusal leaves as UnsafePackage after `in` is
// discarded. Returns the fetched links that were dropped.
QStringList copyWithoutExternalLinks(const QString& fileName, const QString& destination)
{
    zip_t* in = openArchive(fileName);
    std::map<QString, std::string> replaced;
    QStringList dropped;
    try {
        const CheckedPackage checked = checkPackage(in);
        dropped = checked.externalLinks();
        for (const auto& [part, list] : checked.relationships) {
            // Relationship parts with nothing to drop are not rewritten and are copied unchanged
            // below.
            if (std::none_of(list.begin(), list.end(), [](const Relationship& r) { return r.fetched(); })) {
                continue;
            }
            zip_stat_t stat;
            zip_stat(in, part.toUtf8().constData(), 0, &stat);
            const QByteArray xml = readEntry(in, stat.index, stat.size, part);
            pugi::xml_document document;
            // parse_full with parse_ws_pcdata keeps declarations, comments and whitespace, so the
            // part changes only by the removed relationships.
            document.load_buffer(xml.constData(), size_t(xml.size()),
                                 pugi::parse_full | pugi::parse_ws_pcdata, pugi::encoding_utf8);
            pugi::xml_node root = document.document_element();
            for (pugi::xml_node node = root.first_child(); node;) {
                const pugi::xml_node next = node.next_sibling();
                const QString id = QString::fromUtf8(node.attribute("Id").as_string());
                const auto found =
                    std::find_if(list.begin(), list.end(), [&](const Relationship& r) { return r.id == id; });
                // Only element nodes whose Id belongs to a fetched relationship are removed;
                // `next` is taken beforehand because removal invalidates `node`.
                if (node.type() == pugi::node_element && found != list.end() && found->fetched()) {
                    root.remove_child(node);
                }
                node = next;
            }
            std::ostringstream out;
            document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            replaced[part] = out.str();
        }
    } catch (...) {
        zip_discard(in);
        throw;
    }
    int code = 0;
    // ZIP_EXCL makes an existing destination an error, never overwritten.
    zip_t* out = zip_open(QFile::encodeName(destination).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    QString problem = out ? QString() : QStringLiteral("%1 cannot be written").arg(destination);
    const zip_int64_t entries = out ? zip_get_num_entries(in, 0) : 0;
    for (zip_int64_t index = 0; problem.isEmpty() && index < entries; ++index) {
        const char* name = zip_get_name(in, zip_uint64_t(index), 0);
        // libzip reads each source only at zip_close, so `in` and the buffers in `replaced` must
        // both stay alive until then; that is why `in` is discarded last.
        const auto content = name ? replaced.find(QString::fromUtf8(name)) : replaced.end();
        // Unchanged entries are copied still compressed; rewritten ones come from their buffer.
        zip_source_t* source =
            !name ? nullptr
            : content == replaced.end()
                ? zip_source_zip(out, in, zip_uint64_t(index), ZIP_FL_COMPRESSED, 0, -1)
                : zip_source_buffer(out, content->second.data(), zip_uint64_t(content->second.size()), 0);
        // zip_file_add takes ownership of the source only on success, so a failed add frees it
        // here.
        if (!source || zip_file_add(out, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) {
                zip_source_free(source);
            }
            problem = QStringLiteral("%1 cannot be written: %2")
                          .arg(destination, QString::fromUtf8(zip_strerror(out)));
        }
    }
    if (problem.isEmpty() && zip_close(out) != 0) {
        problem =
            QStringLiteral("%1 cannot be written: %2").arg(destination, QString::fromUtf8(zip_strerror(out)));
    }
    // After any failure the output is discarded without writing, and the throw waits until both
    // archives are released.
    if (!problem.isEmpty() && out) {
        zip_discard(out);
    }
    zip_discard(in);
    if (!problem.isEmpty()) {
        throw om::AutomationError(problem);
    }
    return dropped;
}

} // namespace deckwright::pptx
