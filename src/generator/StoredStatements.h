#pragma once

#include <QString>
#include <functional>

namespace deckwright {
class SettingsStore;
}

namespace deckwright::LessonPlan {

// Reads a section's statement from the store at the moment it is asked, "" when the entry is
// missing. The store must outlive the returned function.
std::function<QString(const QString& key)> storedStatements(const SettingsStore& store);

} // namespace deckwright::LessonPlan
