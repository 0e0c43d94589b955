#pragma once

#include <QString>
#include <map>
#include <optional>

namespace deckwright {

// The store keys of the two single-line entries; every statement's key is its section's.
inline const QString kProductNameKey = QStringLiteral("Company Name");
inline const QString kPlanTitleKey = QStringLiteral("Marketing Plan");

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

    bool operator==(const Plan&) const = default;
};

} // namespace deckwright
