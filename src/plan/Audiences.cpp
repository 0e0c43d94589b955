/*
 * Compares, finds and describes audiences by name, and turns a list of audiences into the stored
 * text and back. Names match through sameName, which find uses and fromStored relies on to drop a
 * repeated name. Section keys are checked against PlanSections::all() only when reading. Text
 * written by toStored and read by fromStored round-trips when every audience has a name and at
 * least one known section.
 */
#include "plan/Audiences.h"

#include "plan/PlanSections.h"
#include "plan/ShownText.h"

#include <QStringList>
#include <algorithm>

namespace deckwright::Audiences {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kKeySeparator = QStringLiteral(", ");

// A linear scan with an exact, case-sensitive match, run once per key read.
bool isSectionKey(const QString& key)
{
    const auto& sections = PlanSections::all();
    return std::any_of(sections.begin(), sections.end(),
                       [&](const PlanSection& section) { return section.key == key; });
}

} // namespace

bool sameName(const QString& a, const QString& b)
{
    // simplified() trims the ends and turns each run of whitespace into one space, so "  Board
    // team" and "board team" match.
    return a.simplified().toCaseFolded() == b.simplified().toCaseFolded();
}

const Audience* find(const std::vector<Audience>& audiences, const QString& name)
{
    const auto found = std::find_if(audiences.begin(), audiences.end(),
                                    [&](const Audience& audience) { return sameName(audience.name, name); });
    // The pointer points into `audiences`, so it holds only while that vector keeps its size.
    return found == audiences.end() ? nullptr : &*found;
}

QString quotedNames(const std::vector<Audience>& audiences)
{
    QStringList names;
    for (const Audience& audience : audiences) {
        names << QStringLiteral("\"%1\"").arg(shownText(audience.name));
    }
    return names.join(QStringLiteral(", "));
}

QString unknown(const std::vector<Audience>& audiences, const QString& name)
{
    return audiences.empty() ? QStringLiteral("the plan names no audiences, so there is no \"%1\"").arg(name)
                             : QStringLiteral("the plan has no audience \"%1\"; its audiences are %2")
                                   .arg(name, quotedNames(audiences));
}

QString toStored(const std::vector<Audience>& audiences)
{
    QStringList lines;
    for (const Audience& audience : audiences) {
        // An audience {"Board", {"a", "b"}} gives "Board: a, b"; one with no sections gives
        // "Board: ", which fromStored drops.
        lines << audience.name + QStringLiteral(": ") +
                     QStringList(audience.sections.begin(), audience.sections.end()).join(kKeySeparator);
    }
    return lines.join(kLineBreak);
}

std::vector<Audience> fromStored(const QString& stored)
{
    std::vector<Audience> audiences;
    for (const QString& line : stored.split(kLineBreak, Qt::SkipEmptyParts)) {
        // Keys hold no colon, so the last one ends the name.
        const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
        // Below 0 there is no colon, and 0 means the name would be empty.
        if (colon <= 0) {
            continue;
        }
        Audience audience{line.left(colon).trimmed(), {}};
        // Each part is trimmed, so the space after each comma drops out. Unknown keys and repeats
        // are skipped, and the first occurrence keeps its place.
        for (const QString& part : line.mid(colon + 1).split(QLatin1Char(','))) {
            const QString key = part.trimmed();
            if (isSectionKey(key) && std::find(audience.sections.begin(), audience.sections.end(), key) ==
                                         audience.sections.end()) {
                audience.sections.push_back(key);
            }
        }
        // A line whose name matches an earlier one is dropped, so the first line wins.
        if (!audience.name.isEmpty() && !audience.sections.empty() && !find(audiences, audience.name)) {
            audiences.push_back(std::move(audience));
        }
    }
    return audiences;
}

} // namespace deckwright::Audiences
