/*
 * Maps a file name's last suffix, compared in lower case, to a DeckFormat, and gives no value when
 * the suffix is unknown or absent.
 */
#include "generator/DeckFormat.h"

#include <QFileInfo>

namespace deckwright {

std::optional<DeckFormat> formatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QStringLiteral("pptx")) {
        return DeckFormat::Pptx;
    }
    if (suffix == QStringLiteral("odp")) {
        return DeckFormat::Odp;
    }
    if (suffix == QStringLiteral("pdf")) {
        return DeckFormat::Pdf;
    }
    return std::nullopt;
}

} // namespace deckwright
