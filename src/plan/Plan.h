#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace deckwright {

// The store keys of the two single-line entries; every statement's key is its section's.
inline const QString kProductNameKey = QStringLiteral("Company Name");
inline const QString kPlanTitleKey = QStringLiteral("Marketing Plan");
// The store key of the plan's audiences (see Audience); each section's notes have a key of their
// own, PlanSection::notesKey.
inline const QString kAudiencesKey = QStringLiteral("Audiences");

// A group of people the plan is presented to, and the sections they see, in the order they see
// them. Every deck holds one named slide show per audience: slide 1, then these sections' slides.
struct Audience
{
    QString name;
    // Section keys (PlanSection::key), each at most once.
    std::vector<QString> sections;

    bool operator==(const Audience&) const = default;
};

// A whole plan as the store holds it, entry by entry. An entry that was never stored is absent
// here too, which is not the same as one stored empty: a section never stored still shows its
// guidance, while a section stored empty shows an empty box.
struct Plan
{
    // Stored under kProductNameKey and kPlanTitleKey.
    std::optional<QString> productName;
    std::optional<QString> planTitle;
    // Statement per section key, only for the sections that are stored.
    std::map<QString, QString> statements;
    // Speaker notes per section key, only for the sections whose notes are stored.
    std::map<QString, QString> notes = {};
    // In the order written; names differ (compared as Audiences::sameName does).
    std::vector<Audience> audiences = {};

    bool operator==(const Plan&) const = default;
};

} // namespace deckwright
