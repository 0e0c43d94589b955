#pragma once

#include "plan/Plan.h"

#include <QString>
#include <vector>

namespace deckwright::Audiences {

// Whether two audience names mean the same audience: blanks runs count as one and case does not
// matter, as with section captions, so "board" and "Board" can never be two slide shows that a
// presenter cannot tell apart.
bool sameName(const QString& a, const QString& b);

// The audience called `name` (as sameName compares), or nullptr.
const Audience* find(const std::vector<Audience>& audiences, const QString& name);

// The names in order, each in double quotes, separated by commas: for messages.
QString quotedNames(const std::vector<Audience>& audiences);

// Why there is no audience `name` among `audiences`, naming the ones there are: for messages.
QString unknown(const std::vector<Audience>& audiences, const QString& name);

// The store's form of the audiences: one line per audience, "Name: key, key", CR LF between.
QString toStored(const std::vector<Audience>& audiences);

// The reverse of toStored. The entry is only ever written by us, but a store is a file anyone of
// the user's programs may change: a line that does not parse, a key that names no section, a
// section given twice and a name given twice are left out rather than failing the whole plan.
std::vector<Audience> fromStored(const QString& stored);

} // namespace deckwright::Audiences
