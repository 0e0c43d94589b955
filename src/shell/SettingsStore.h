#pragma once

#include "shell/ProductNames.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace deckwright {

// A read or write of the store that did not happen; what() is SQLite's own error text.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The per-user key-value store that holds the whole plan: one SQLite file, no cache.
// Every read is one SELECT and every write one UPSERT committed at once, so two programs
// sharing the file see each other's writes and a killed process loses at most the write
// it was making.
class SettingsStore
{
public:
    // Opens (creating the file and its folder when needed) the store at filePath. A file that
    // is not a database, or whose pages no longer hold together, is moved aside with its log
    // (see movedAsideTo()) and a new empty store takes its place; a file that is merely locked
    // or read-only stays where it is. Never throws: while the file cannot be opened, every call
    // tries to open it again and throws StoreError when that still fails.
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // $XDG_CONFIG_HOME/Orvessa/settings.sqlite, or ~/.config/Orvessa/settings.sqlite.
    static QString defaultFilePath();

    // The stored string, or defaultValue when the entry is missing. Throws StoreError.
    QString GetSetting(const QString& application, const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Stores value, replacing any earlier one. Throws StoreError.
    void SaveSetting(const QString& application, const QString& section, const QString& key,
                     const QString& value);

    // The stored string, or nothing when the entry is missing. Throws StoreError.
    std::optional<QString> FindSetting(const QString& application, const QString& section,
                                       const QString& key) const;
    // One change per key: the value to store, or nothing to delete the entry.
    using Change = std::pair<QString, std::optional<QString>>;
    // Makes all the changes in one transaction: another copy of the program, or a crash, sees
    // either none of them or all. Throws StoreError, and then nothing has changed.
    void ChangeSettings(const QString& application, const QString& section,
                        const std::vector<Change>& changes);

    QString filePath() const { return m_filePath; }
    // Where a corrupt file found at start was moved to; empty when nothing was moved.
    QString movedAsideTo() const { return m_movedAsideTo; }

private:
    void openIfClosed() const;
    void openForWriting();
    void close() const;

    QString m_filePath;
    // Opening is retried on every call until it succeeds, so const reads may open the file.
    mutable QString m_movedAsideTo;
    mutable sqlite3* m_db = nullptr;
    mutable sqlite3_stmt* m_select = nullptr;
    mutable sqlite3_stmt* m_upsert = nullptr;
};

} // namespace deckwright
