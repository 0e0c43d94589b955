#pragma once

// What the benchmarks share: reading a number from their command line and summarising timings.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace deckwright::bench {

// The middle value; for an even count the upper of the two middle ones.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The number that follows `name` on the command line, or `fallback` when it is not given.
inline int intOption(const QStringList& arguments, const QString& name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
}

} // namespace deckwright::bench
