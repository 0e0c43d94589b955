#pragma once

#include "plan/Plan.h"

namespace deckwright {

class SettingsStore;

// The plan's entries in the settings store, taken or put as a whole.
namespace StoredPlan {

// Every entry of the plan that the store holds. Throws StoreError.
Plan read(const SettingsStore& store);

// Makes the store hold exactly `plan`: its entries are written and every other entry of the plan
// is deleted, so a section the plan lacks shows its guidance again. One transaction: on
// StoreError the store is as it was.
void replace(SettingsStore& store, const Plan& plan);

} // namespace StoredPlan
} // namespace deckwright
