/*
 * Reads a cursor's hot spot from the little-endian 6-byte directory header and the first 16-byte
 * entry that begin a .cur file, checking the header before trusting the entry.
 */
#include "shell/CursorFile.h"

#include <QtEndian>

namespace deckwright {
namespace {

constexpr qsizetype kDirectoryHeaderSize = 6;
constexpr qsizetype kDirectoryEntrySize = 16;
constexpr quint16 kCursorType = 2;

quint16 littleEndian16(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

std::optional<QPoint> CursorHotSpot(const QByteArray& fileStart)
{
    // Fewer than 22 bytes, an empty array included, give nothing instead of a read past the end.
    if (fileStart.size() < kDirectoryHeaderSize + kDirectoryEntrySize) {
        return std::nullopt;
    }
    // Reserved word 0, the cursor type, and one image or more.
    const bool isCursor = littleEndian16(fileStart, 0) == 0 && littleEndian16(fileStart, 2) == kCursorType &&
                          littleEndian16(fileStart, 4) > 0;
    if (!isCursor) {
        return std::nullopt;
    }
    // Directory entry: width, height, colour count and a reserved byte, then the hot spot.
    return QPoint(littleEndian16(fileStart, kDirectoryHeaderSize + 4),
                  littleEndian16(fileStart, kDirectoryHeaderSize + 6));
}

} // namespace deckwright
