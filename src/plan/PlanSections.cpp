/*
 * Holds the sixteen fixed plan sections, built once from two source arrays of eight. makeSection
 * derives every field of a section from its strip and index: key, slide, shape name and notes key.
 * buildTable places the first strip's sections at 0 to 7 and the second's at 8 to 15. all() keeps
 * that array as a function-local static, and find, captions and guidanceText read it through
 * sectionAt, which does not check the index, so find and guidanceText test it with isSectionIndex
 * first.
 */
#include "plan/PlanSections.h"

namespace deckwright {
namespace {

// Captions and guidance lines as the plan's author wrote them. The lines are kept apart here
// and joined with CR LF below, so no text can end up with a stray or missing line break.
struct SectionSource
{
    const char16_t* caption;
    std::initializer_list<const char16_t*> lines;
};

// The template's body shape for most sections; the first and third section slides kept the
// names their shapes had when the template was first drawn.
constexpr const char16_t* kBodyShape = u"Rectangle 3";
constexpr const char16_t* kFirstSectionShape = u"Rectangle 98";
constexpr const char16_t* kThirdSectionShape = u"Rectangle 18";

// sectionNumber runs 0 to 15 over both strips, so only Market Summary (0) and Competition (2) get
// the other names; Pricing, second strip index 2, is number 10 and gets Rectangle 3.
const char16_t* shapeNameOf(int sectionNumber)
{
    switch (sectionNumber) {
    case 0:
        return kFirstSectionShape;
    case 2:
        return kThirdSectionShape;
    default:
        return kBodyShape;
    }
}

// The position in each array is the section's tab index; moving an entry changes its key, slide
// and notes key, which are all derived from that index.
const SectionSource kFirstStrip[] = {
    {u"Market Summary",
     {u"Market: past, present, & future",
      u"- Review changes in market share, leadership, players, market shifts, costs, pricing, "
      u"competition"}},
    {u"Product Definition", {u"Describe product/service being marketed."}},
    {u"Competition",
     {u"The competitive landscape",
      u"- Provide an overview of product competitors, their strengths and weaknesses",
      // U+2019, the typographic apostrophe, as the text has always been stored.
      u"- Position each competitor\u2019s product against new product"}},
    {u"Positioning",
     {u"Positioning of product or service.",
      u"- Statement that distinctly defines the product in its market and against its competition "
      u"over time.",
      u"Consumer promise.",
      u"- Statement summarizing the benefit of the product or service to the consumer."}},
    {u"Communication Strategies", {u"Messaging by audience.", u"Target consumer demographics."}},
    {u"Packaging and Fulfillment",
     {u"Product packaging.", u"- Discuss form-factor, pricing, look, strategy.",
      u"- Discuss fulfillment issues for items not shipped directly with product.", u"COGs",
      u"- Summarize Cost of Goods and high-level Bill of Materials."}},
    // Two spaces between the words: the caption has always read so.
    {u"Launch  Strategies",
     {u"Launch plan.", u"- If product is being announced", u"Promotion budget",
      u"- Supply back-up material with detailed budget information for review."}},
    {u"Public Relations",
     {u"Strategy & execution.", u"- PR strategies", u"- PR plan highlights",
      u"- Have back-up PR plan, including editorial calendars, speaking engagements, conference "
      u"schedules, etc."}},
};

const SectionSource kSecondStrip[] = {
    {u"Advertising",
     {u"Strategy & execution.", u"- Overview of strategy.", u"- Overview of media & timing",
      u"- Overview of ad spending"}},
    {u"Other Promotion",
     {u"Direct marketing.", u"- Overview of strategy, vehicles & timing.",
      u"- Overview of response targets, goals & budget.", u"Third-party marketing",
      u"- Co-marketing arrangements with other companies", u"Marketing programs",
      u"- Other promotional programs"}},
    {u"Pricing",
     {u"Pricing", u"- Summarize specific pricing or pricing strategies", u"- Compare to similar products",
      u"Policies", u"- Summarize policy relevant to understanding key pricing issues"}},
    {u"Distribution",
     {u"Distribution strategy.", u"Channels of distribution.", u"- Summarize channels of distribution.",
      u"Distribution by channel",
      u"- Show plan of what percent share of distribution will be contributed by each channel -- a pie "
      u"chart might be helpful"}},
    {u"Vertical Markets/Segments",
     {u"Vertical market opportunities", u"- Discuss specific market segment opportunities.",
      u"- Address distribution strategies for those markets or segments.",
      u"- Address use of third-party partner role in distribution to vertical markets"}},
    {u"International",
     {u"International distribution", u"- Address distribution strategies.",
      u"- Discuss issues specific to international distribution.", u"International pricing strategy",
      u"Localization issues", u"- Highlight requirements for local product variations"}},
    {u"Success Metrics",
     {u"First year goals", u"Additional year goals", u"Measures of success/failure",
      u"Requirements for success"}},
    {u"Schedule",
     {u"18-month schedule highlights", u"Timing", u"- Isolate timing dependencies critical to success"}},
};

// These make a ninth or a missing entry a compile error, as buildTable reads kFirstStrip[i] and
// kSecondStrip[i] for every i below eight.
static_assert(std::size(kFirstStrip) == PlanSections::kSectionsPerStrip);
static_assert(std::size(kSecondStrip) == PlanSections::kSectionsPerStrip);

PlanSection makeSection(PlanStrip strip, int index, const SectionSource& source)
{
    QStringList lines;
    for (const char16_t* line : source.lines) {
        // The literals are UTF-16, so fromUtf16 keeps U+2019 and every other character as written.
        lines.append(QString::fromUtf16(line));
    }
    // E.g. Distribution, second strip index 3: sectionNumber 8 + 3 = 11, slide 2 + 11 = 13, notes
    // key SecondNotesMkt_3.
    const int sectionNumber = (strip == PlanStrip::First ? 0 : PlanSections::kSectionsPerStrip) + index;
    return PlanSection{
        strip,
        index,
        QString::fromUtf16(source.caption),
        PlanSections::key(strip, index),
        lines.join(QLatin1String("\r\n")),
        PlanSections::kFirstSectionSlide + sectionNumber,
        QString::fromUtf16(shapeNameOf(sectionNumber)),
        (strip == PlanStrip::First ? QStringLiteral("FirstNotesMkt_") : QStringLiteral("SecondNotesMkt_")) +
            QString::number(index)};
}

// One pass fills slot i with the first strip's section i and slot 8 + i with the second's, the
// order all() promises.
std::array<PlanSection, PlanSections::kSectionCount> buildTable()
{
    std::array<PlanSection, PlanSections::kSectionCount> table;
    for (int i = 0; i < PlanSections::kSectionsPerStrip; ++i) {
        table[i] = makeSection(PlanStrip::First, i, kFirstStrip[i]);
        table[PlanSections::kSectionsPerStrip + i] = makeSection(PlanStrip::Second, i, kSecondStrip[i]);
    }
    return table;
}

bool isSectionIndex(int index)
{
    return index >= 0 && index < PlanSections::kSectionsPerStrip;
}

// The index must be in 0 to 7; nothing here checks it, so each caller does.
const PlanSection& sectionAt(PlanStrip strip, int index)
{
    const int offset = strip == PlanStrip::First ? 0 : PlanSections::kSectionsPerStrip;
    return PlanSections::all()[offset + index];
}

} // namespace

const std::array<PlanSection, PlanSections::kSectionCount>& PlanSections::all()
{
    // Built on the first call only; C++ initialises a function-local static once even when threads
    // call at the same time, and every later call returns the same array.
    static const auto table = buildTable();
    return table;
}

// Returns a copy of the table entry, so changing the result leaves the table as it is.
std::optional<PlanSection> PlanSections::find(PlanStrip strip, int index)
{
    if (!isSectionIndex(index)) {
        return std::nullopt;
    }
    return sectionAt(strip, index);
}

QString PlanSections::keyPrefix(PlanStrip strip)
{
    return strip == PlanStrip::First ? QStringLiteral("FirstStatementMkt_")
                                     : QStringLiteral("SecondStatementMkt_");
}

// E.g. key(PlanStrip::Second, 5) is "SecondStatementMkt_5"; makeSection stores this same string as
// each section's key.
QString PlanSections::key(PlanStrip strip, int index)
{
    return keyPrefix(strip) + QString::number(index);
}

QStringList PlanSections::captions(PlanStrip strip)
{
    QStringList result;
    // The loop stays within 0 to 7, so sectionAt needs no check here.
    for (int i = 0; i < kSectionsPerStrip; ++i) {
        result.append(sectionAt(strip, i).caption);
    }
    return result;
}

QString PlanSections::guidanceText(PlanStrip strip, int index)
{
    return isSectionIndex(index) ? sectionAt(strip, index).guidanceText : QString();
}

} // namespace deckwright
