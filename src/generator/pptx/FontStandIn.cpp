/*
 * Asks fontconfig which family would really be drawn for a requested one, and lets an application
 * avoid loading the machine's font configuration when nothing asked. fontStandIn sets `asked`,
 * substitutes the requested family through the current configuration and its defaults, finds the
 * best match and compares the match's family names with the request and with the aliases the
 * configuration bound strongly. spareUnusedFontConfiguration reads `asked` and fontsMeasured() and
 * installs an empty configuration only when both are false, so it only spares work when it runs
 * after every lookup of the run.
 */
#include "generator/pptx/FontStandIn.h"

#include "generator/pptx/TextFit.h"

#include <QStringList>
#include <atomic>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace deckwright::pptx {
namespace {

// Set by every fontStandIn call and read by spareUnusedFontConfiguration; atomic so a call on
// another thread is seen.
std::atomic<bool> asked{false};

} // namespace

void spareUnusedFontConfiguration()
{
    if (asked || fontsMeasured()) {
        return;
    }
    // An empty configuration holds no files and no fonts, so making it current leaves fontconfig
    // nothing to load; if it cannot be created, nothing changes.
    FcConfig* empty = FcConfigCreate();
    if (empty) {
        FcConfigSetCurrent(empty);
        FcConfigDestroy(empty);
    }
}

std::optional<QString> fontStandIn(const QString& family)
{
    // Set before any early return, so even a lookup that finds no configuration counts as having
    // asked.
    asked = true;
    if (!FcInit()) {
        return std::nullopt;
    }
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                          FcPatternDestroy);
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    // Applies the configuration's rules to the request, which appends its aliases to the family
    // list together with their bindings; FcDefaultSubstitute then fills in the remaining defaults
    // that matching needs.
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) {
        return std::nullopt;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    if (!match) {
        return std::nullopt;
    }
    // A font names itself in several families (and languages); any of them will do.
    QStringList matched;
    FcChar8* value = nullptr;
    // Collects the match's family values by index until fontconfig has no more.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        matched.append(QString::fromUtf8(reinterpret_cast<const char*>(value)));
    }
    if (matched.isEmpty()) {
        return std::nullopt;
    }
    if (matched.contains(family, Qt::CaseInsensitive)) {
        return QString();
    }
    // The configuration's substitutes for the family, in order: those it binds strongly (its
    // metric-compatible aliases) come first; the weak ones are the generic fallback.
    FcPatternIter iterator;
    // After substitution the request's family list holds the family followed by its aliases. A
    // strong alias the match answers to counts as metric-compatible: Arial bound strongly to
    // Liberation Sans and matched by Liberation Sans gives an empty answer, while a weak generic
    // fallback such as DejaVu Sans falls through and is named.
    if (FcPatternFindIter(pattern.get(), &iterator, FC_FAMILY)) {
        const int count = FcPatternIterValueCount(pattern.get(), &iterator);
        for (int i = 0; i < count; ++i) {
            FcValue alias;
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern.get(), &iterator, i, &alias, &binding) == FcResultMatch &&
                alias.type == FcTypeString && binding != FcValueBindingWeak &&
                matched.contains(QString::fromUtf8(reinterpret_cast<const char*>(alias.u.s)),
                                 Qt::CaseInsensitive)) {
                return QString();
            }
        }
    }
    return matched.constFirst();
}

} // namespace deckwright::pptx
