#include "commandline/StoredPlan.h"

#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"

namespace deckwright::StoredPlan {

Plan read(const SettingsStore& store)
{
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
    }
    return plan;
}

void replace(SettingsStore& store, const Plan& plan)
{
    std::vector<SettingsStore::Change> changes{{kProductNameKey, plan.productName},
                                               {kPlanTitleKey, plan.planTitle}};
    for (const PlanSection& section : PlanSections::all()) {
        const auto statement = plan.statements.find(section.key);
        changes.emplace_back(section.key, statement == plan.statements.end()
                                              ? std::nullopt
                                              : std::optional<QString>(statement->second));
    }
    store.ChangeSettings(kApplicationName, kProductTitle, changes);
}

} // namespace deckwright::StoredPlan
