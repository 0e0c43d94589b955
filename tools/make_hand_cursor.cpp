// Draws Deckwright's pointing-hand cursor and writes it as a Windows cursor file (.cur):
//   make_hand_cursor <output.cur> [preview.png]
// The preview shows the cursor eight times enlarged on a checkered ground.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int kSize = 32;
// The tip of the index finger, where a click lands.
constexpr QPoint kHotSpot(11, 1);

QPainterPath handOutline()
{
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    // Index finger pointing straight up.
    hand.addRoundedRect(QRectF(8.5, 0.5, 5, 17), 2.5, 2.5);
    // Three folded fingers, each a little lower than the one before.
    hand.addRoundedRect(QRectF(13.5, 9.5, 4, 9), 2, 2);
    hand.addRoundedRect(QRectF(17.5, 10.5, 5, 8.5), 2.2, 2.2);
    hand.addRoundedRect(QRectF(22.5, 12, 4, 7.5), 2, 2);
    // Palm and the wrist below it.
    hand.addRoundedRect(QRectF(8.5, 15, 18, 10), 3, 3);
    QPainterPath lower;
    lower.moveTo(8.5, 22);
    lower.lineTo(26.5, 22);
    lower.lineTo(25, 27);
    lower.lineTo(23.5, 30.5);
    lower.lineTo(11.5, 30.5);
    lower.lineTo(10, 27);
    lower.closeSubpath();
    hand.addPath(lower);
    // Thumb, reaching up and out to the left.
    QPainterPath thumb;
    thumb.moveTo(9.5, 25);
    thumb.lineTo(3.5, 18.5);
    thumb.cubicTo(2, 16.5, 4.5, 13.8, 6.5, 15.5);
    thumb.lineTo(10, 18.5);
    thumb.closeSubpath();
    hand.addPath(thumb);
    return hand.simplified();
}

QImage drawHand()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(handOutline());
    // Creases between the folded fingers and a cuff line at the wrist.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    painter.drawLine(QPointF(13.5, 13.5), QPointF(13.5, 17));
    painter.drawLine(QPointF(17.5, 13), QPointF(17.5, 17));
    painter.drawLine(QPointF(22.5, 14), QPointF(22.5, 17.5));
    painter.drawLine(QPointF(11.5, 28.5), QPointF(23.5, 28.5));
    return image;
}

void appendLittleEndian16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendLittleEndian32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// One 32-bit image with alpha, stored bottom-up as a device-independent bitmap followed by
// the one-bit transparency mask that older readers use.
QByteArray cursorFileBytes(const QImage& image, QPoint hotSpot)
{
    const int width = image.width();
    const int height = image.height();
    const int maskStride = ((width + 31) / 32) * 4;
    QByteArray bitmap;
    appendLittleEndian32(bitmap, 40);         // header size
    appendLittleEndian32(bitmap, width);      // width
    appendLittleEndian32(bitmap, height * 2); // colour rows and mask rows
    appendLittleEndian16(bitmap, 1);          // planes
    appendLittleEndian16(bitmap, 32);         // bits per pixel
    for (int i = 0; i < 6; ++i) {
        appendLittleEndian32(bitmap, 0); // no compression, sizes and colour counts unused
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            appendLittleEndian32(bitmap, image.pixel(x, y));
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        bitmap.append(row);
    }

    QByteArray file;
    appendLittleEndian16(file, 0); // reserved
    appendLittleEndian16(file, 2); // type: cursor
    appendLittleEndian16(file, 1); // one image
    file.append(char(width));
    file.append(char(height));
    file.append(char(0)); // no palette
    file.append(char(0)); // reserved
    appendLittleEndian16(file, quint16(hotSpot.x()));
    appendLittleEndian16(file, quint16(hotSpot.y()));
    appendLittleEndian32(file, quint32(bitmap.size()));
    appendLittleEndian32(file, 6 + 16); // the image follows the one directory entry
    return file + bitmap;
}

QImage preview(const QImage& cursor)
{
    constexpr int scale = 8;
    QImage big(cursor.width() * scale, cursor.height() * scale, QImage::Format_RGB32);
    QPainter painter(&big);
    for (int y = 0; y < cursor.height(); ++y) {
        for (int x = 0; x < cursor.width(); ++x) {
            painter.fillRect(x * scale, y * scale, scale, scale,
                             (x + y) % 2 ? QColor(0xcc, 0xcc, 0xcc) : Qt::white);
        }
    }
    painter.drawImage(big.rect(), cursor);
    painter.setPen(Qt::red);
    painter.drawRect(kHotSpot.x() * scale, kHotSpot.y() * scale, scale - 1, scale - 1);
    return big;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_hand_cursor <output.cur> [preview.png]\n");
        return 2;
    }
    const QImage hand = drawHand();
    QFile output(QFile::decodeName(argv[1]));
    const QByteArray bytes = cursorFileBytes(hand, kHotSpot);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.flush()) {
        std::fprintf(stderr, "make_hand_cursor: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc > 2 && !preview(hand).save(QFile::decodeName(argv[2]))) {
        std::fprintf(stderr, "make_hand_cursor: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
