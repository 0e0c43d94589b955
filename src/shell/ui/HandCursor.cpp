/*
 * Loads a Windows cursor file as a Qt cursor, taking the image from Qt's "cur" reader and the hot
 * spot from the file's opening bytes.
 */
#include "shell/ui/HandCursor.h"

#include "shell/CursorFile.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace deckwright {

std::optional<QCursor> LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // peek leaves the read position at the start, so the image reader below still reads the whole
    // file.
    const std::optional<QPoint> hotSpot = CursorHotSpot(file.peek(22));
    if (!hotSpot) {
        return std::nullopt;
    }
    QImageReader reader(&file, "cur");
    const QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return QCursor(QPixmap::fromImage(image), qBound(0, hotSpot->x(), image.width() - 1),
                   qBound(0, hotSpot->y(), image.height() - 1));
}

} // namespace deckwright
