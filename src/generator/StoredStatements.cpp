/*
 * Wraps the settings store as a lookup of statements by key; the function keeps a reference, so
 * store must outlive it.
 */
#include "generator/StoredStatements.h"

#include "shell/SettingsStore.h"

namespace deckwright::LessonPlan {

std::function<QString(const QString& key)> storedStatements(const SettingsStore& store)
{
    return [&store](const QString& key) { return store.GetSetting(kApplicationName, kProductTitle, key); };
}

} // namespace deckwright::LessonPlan
