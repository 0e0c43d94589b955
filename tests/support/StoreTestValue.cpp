/*
 * Builds and checks self-verifying test strings of the form writer|round|length|payload|checksum.
 * makeStoreTestValue repeats a fixed pattern up to the requested length, joins the fields with
 * bars and appends a checksum of everything up to and including the last bar. parseStoreTestValue
 * recomputes that checksum, splits the fields again and accepts the value only if the stated
 * length matches the payload.
 */
#include "support/StoreTestValue.h"

#include <QStringList>

namespace deckwright::testing {

namespace {

QString checksumOf(QStringView text)
{
    // FNV-1a over the UTF-16 code units: cheap and sensitive to every character and its place.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar character : text) {
        hash ^= character.unicode();
        hash *= 1099511628211ULL;
    }
    // Lower-case hex without zero padding, so the checksum's length varies with the hash.
    return QString::number(hash, 16);
}

// Line breaks and a non-ASCII letter, so a value exercises what real statements hold.
const QString kPattern = QStringLiteral("Plan line \u2019quoted\u2019 text\r\n");

} // namespace

QString makeStoreTestValue(const QString& writer, int round, int payloadLength)
{
    QString payload;
    payload.reserve(payloadLength);
    while (payload.size() < payloadLength)
        payload += kPattern;
    // Whole patterns can overshoot, so the payload is cut to exactly payloadLength characters; 0
    // gives an empty payload. For ("a", 3, 5) the payload is "Plan " and the body "a|3|5|Plan |".
    payload.truncate(payloadLength);
    const QString body = writer + QLatin1Char('|') + QString::number(round) + QLatin1Char('|') +
                         QString::number(payloadLength) + QLatin1Char('|') + payload + QLatin1Char('|');
    return body + checksumOf(body);
}

std::optional<StoreTestValue> parseStoreTestValue(const QString& value)
{
    const qsizetype lastBar = value.lastIndexOf(QLatin1Char('|'));
    if (lastBar < 0)
        return std::nullopt;
    // The final bar belongs to the hashed body, just as in makeStoreTestValue.
    const QStringView body = QStringView(value).left(lastBar + 1);
    if (value.mid(lastBar + 1) != checksumOf(body))
        return std::nullopt;
    const QStringList head = value.left(lastBar).split(QLatin1Char('|'));
    // A writer or payload that holds a bar yields more fields and is rejected here.
    if (head.size() != 4)
        return std::nullopt;
    bool roundOk = false;
    bool lengthOk = false;
    const int round = head[1].toInt(&roundOk);
    const int length = head[2].toInt(&lengthOk);
    if (!roundOk || !lengthOk || head[3].size() != length)
        return std::nullopt;
    return StoreTestValue{head[0], round};
}

} // namespace deckwright::testing
