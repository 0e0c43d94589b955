/*
 * Maps a Plan to and from the settings store's entries under one application and product title:
 * the product name, the plan title, each section's statement and notes, and the audiences.
 */
#include "commandline/StoredPlan.h"

#include "plan/Audiences.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"

namespace deckwright::StoredPlan {

Plan read(const SettingsStore& store)
{
    // Each lookup yields an optional, so an absent entry leaves that part of the plan empty.
    const auto find = [&](const QString& key) {
        return store.FindSetting(kApplicationName, kProductTitle, key);
    };
    Plan plan;
    plan.productName = find(kProductNameKey);
    plan.planTitle = find(kPlanTitleKey);
    for (const PlanSection& section : PlanSections::all()) {
        if (std::optional<QString> statement = find(section.key)) {
            plan.statements[section.key] = *statement;
        }
        if (std::optional<QString> notes = find(section.notesKey)) {
            plan.notes[section.notesKey] = *notes;
        }
    }
    if (std::optional<QString> audiences = find(kAudiencesKey)) {
        // The audiences are kept as one stored string, which is parsed here.
        plan.audiences = Audiences::fromStored(*audiences);
    }
    return plan;
}

void replace(SettingsStore& store, const Plan& plan)
{
    // Each change pairs a key with a value, or with nullopt when the plan lacks that entry, so
    // that the entry is removed from the store.
    std::vector<SettingsStore::Change> changes{{kProductNameKey, plan.productName},
                                               {kPlanTitleKey, plan.planTitle}};
    for (const PlanSection& section : PlanSections::all()) {
        const auto statement = plan.statements.find(section.key);
        changes.emplace_back(section.key, statement == plan.statements.end()
                                              ? std::nullopt
                                              : std::optional<QString>(statement->second));
        const auto notes = plan.notes.find(section.notesKey);
        changes.emplace_back(section.notesKey, notes == plan.notes.end()
                                                   ? std::nullopt
                                                   : std::optional<QString>(notes->second));
    }
    // An empty audience list is removed rather than stored as an empty string.
    changes.emplace_back(kAudiencesKey, plan.audiences.empty()
                                            ? std::nullopt
                                            : std::optional<QString>(Audiences::toStored(plan.audiences)));
    // All changes go to the store in this one call.
    store.ChangeSettings(kApplicationName, kProductTitle, changes);
}

} // namespace deckwright::StoredPlan
