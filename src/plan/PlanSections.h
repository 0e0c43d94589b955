#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace deckwright {

// The two tab strips of the editor; each holds eight plan sections.
enum class PlanStrip { First, Second };

// One fixed section of the marketing plan: where its tab sits, what the tab says, where its
// statement is stored, what outline stands in for a statement not yet written, and which shape
// of which template slide receives the statement.
struct PlanSection
{
    PlanStrip strip = PlanStrip::First;
    int index = 0;
    QString caption;
    QString key;
    // Lines joined by CR LF, with no line break after the last line.
    QString guidanceText;
    // The template slide of the section, counted from 1; slide 1 holds the title, so the
    // sections take slides 2 to 17 in catalogue order.
    int slide = 0;
    // The name of the shape on that slide that receives the statement. The names are those the
    // first template's shapes bore; the generator finds the shape by name, so a template must
    // keep them.
    QString shapeName;
    // Where the section's speaker notes are stored: "FirstNotesMkt_" or "SecondNotesMkt_" and
    // the index, beside the statement's key.
    QString notesKey = QString();
};

// The constant table of all sixteen plan sections.
class PlanSections
{
public:
    static constexpr int kSectionsPerStrip = 8;
    static constexpr int kSectionCount = 2 * kSectionsPerStrip;
    // The slide of the first section; slide 1 holds the product line and the plan title.
    static constexpr int kFirstSectionSlide = 2;

    // The section at index in strip, or nothing when index is outside 0 to 7.
    static std::optional<PlanSection> find(PlanStrip strip, int index);

    // "FirstStatementMkt_" or "SecondStatementMkt_".
    static QString keyPrefix(PlanStrip strip);
    // The prefix followed by the decimal index. The key is formed from the index alone, so it
    // is defined for any index; only 0 to 7 name a section.
    static QString key(PlanStrip strip, int index);

    // The eight tab captions of strip in index order.
    static QStringList captions(PlanStrip strip);

    // The guidance text of the section, or an empty string when index is outside 0 to 7.
    static QString guidanceText(PlanStrip strip, int index);

    // All sixteen sections, first strip then second, each in index order.
    static const std::array<PlanSection, kSectionCount>& all();
};

} // namespace deckwright
