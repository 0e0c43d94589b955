#pragma once

#include "generator/ObjectModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct zip;

namespace deckwright::pptx {

// A package turned away to keep its reader safe (too large, too deep, entries that could
// hurt, parts in another encoding), as opposed to one that merely lacks what a deck needs. A
// template refused this way is refused on every path: no office is given it either.
class UnsafePackage : public om::AutomationError
{
public:
    using om::AutomationError::AutomationError;
};

// The one budget a whole package (a template from someone else) must keep, checked on the zip's
// directory and on each XML part's bytes before anything is parsed. The limits are far above
// any real template: ours holds a few hundred kilobytes of XML in 17 slides.
struct PackageLimits
{
    static constexpr qint64 kLargestFile = 512LL * 1024 * 1024;
    static constexpr qint64 kMostEntries = 10000;
    // Unpacked, all entries together: a small file that unpacks to gigabytes is a bomb.
    static constexpr qint64 kMostUnpacked = 1024LL * 1024 * 1024;
    static constexpr qint64 kLargestXmlPart = 16LL * 1024 * 1024;
    static constexpr qint64 kMostXml = 64LL * 1024 * 1024;
    // Elements inside elements; real slides nest a few dozen deep.
    static constexpr int kDeepest = 256;
    // Elements, attributes and texts of the parts that are parsed, all together; each costs the
    // parser's tree about a hundred bytes.
    static constexpr qint64 kMostNodes = 1000000;
    static constexpr int kMostSlides = 1000;
};

// One relationship of a part, as its .rels part lists it.
struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;

    // A target outside the package that a reader would fetch or open on loading (a linked
    // picture, a linked object), or any link to a local file. Hyperlinks to web addresses are only
    // followed when clicked, and stay.
    bool fetched() const;
};

// What a checked package holds besides its parts: every part's relationships, parsed once,
// keyed by the name of the .rels part.
struct CheckedPackage
{
    std::map<QString, std::vector<Relationship>> relationships;
    // The nodes of the parts parsed in checking, counted into the package's budget.
    qint64 parsedNodes = 0;
    // "name of the .rels part: id -> target" for each relationship fetched() from outside.
    QStringList externalLinks() const;
};

// Why the bytes of one XML part may not be parsed: a DOCTYPE or entity declaration, another
// encoding than UTF-8 (declared or found), nesting deeper than kDeepest; empty when none. Counts
// the part's nodes into *nodes. Walks the bytes once, keeping no tree and no stack.
QString xmlProblem(const QByteArray& xml, qint64* nodes);

// Checks every entry of an open zip package against the budget: entry names inside the
// package (no "..", no absolute names, no duplicates), plain files only (no links), sizes,
// encryption, every XML part's bytes (xmlProblem) and the number of slides the presentation
// lists. Parses every .rels part. Throws
// UnsafePackage saying which entry and why.
CheckedPackage checkPackage(zip* archive);

// Opens a template file for reading: a regular file only, opened without blocking (a FIFO or a
// device is refused at once) and no larger than kLargestFile. Returns the descriptor; throws
// UnsafePackage or om::AutomationError for a file that cannot be opened.
int openPackageFile(const QString& fileName);

// The whole check of a template file, for any of its formats: why it is refused, or empty.
// With links, external links are refused too (a template used as it is, for one run);
// *externalLinks receives them when given.
QString templateRefusal(const QString& fileName, bool refuseLinks, QStringList* externalLinks = nullptr);

// Writes the package at fileName to destination without the relationships that would be
// fetched from outside it (see Relationship::fetched). Returns what was dropped. Throws.
QStringList copyWithoutExternalLinks(const QString& fileName, const QString& destination);

} // namespace deckwright::pptx
