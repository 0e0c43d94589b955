#pragma once

#include <QString>
#include <optional>

namespace deckwright::testing {

// A statement-like value that proves on reading that it was written whole: it names its
// writer and round, states its own length and ends with a checksum of everything before it.
// A torn, truncated or mixed-up value fails parseStoreTestValue.
QString makeStoreTestValue(const QString& writer, int round, int payloadLength);

struct StoreTestValue
{
    QString writer;
    int round = 0;
};

std::optional<StoreTestValue> parseStoreTestValue(const QString& value);

} // namespace deckwright::testing
