// Draws Deckwright's program icon at every size a desktop asks for, and a sample splash
// picture that shows how a splash looks:
//   make_program_art <icon folder> <sample splash picture.png>
// The icon is a deck of three slides; the front one carries a title bar and bullet lines,
// and a pencil lies across its corner. Small sizes drop the finer parts so they stay legible.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Draws the program icon as PNG files at seven fixed sizes and a sample splash picture, at the
// paths given on the command line. paintIcon works in a fixed 256-unit square and leaves scaling
// to the painter's transform. Its pixelSize argument only decides which details survive. icon()
// scales to each target size, and sampleSplash() reuses paintIcon at full detail under its own
// translate and scale. main stops at the first file it cannot write.
const QColor kInk(0x23, 0x3d, 0x57);
const QColor kBackSlide(0x8f, 0xae, 0xcf);
const QColor kMiddleSlide(0xc3, 0xd4, 0xe7);
const QColor kTitleBar(0xdd, 0x6b, 0x35);
const QColor kLine(0x7d, 0x90, 0xa4);
const QColor kPencil(0xf2, 0xc1, 0x4e);
const QColor kWood(0xf3, 0xdc, 0xb2);

// Paints the icon into a 256 by 256 square; the painter's transform scales it.
void paintIcon(QPainter& painter, int pixelSize)
{
    // Of the sizes main asks for, 16 and 24 count as small: they lose the middle slide and the
    // pencil and get thicker strokes. Only 16 is tiny, with a single bullet line.
    const bool small = pixelSize <= 24;
    const bool tiny = pixelSize <= 16;
    painter.setRenderHint(QPainter::Antialiasing);
    // Thicker strokes keep small outlines visible: at 16 px, 14 units become 0.875 px where 8
    // units would be 0.5 px.
    const qreal outline = small ? 14 : 8;
    const QSizeF slide(176, 132);
    auto drawSlide = [&](QPointF topLeft, const QColor& fill) {
        painter.setPen(QPen(kInk, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(topLeft, slide), 14, 14);
    };
    drawSlide(QPointF(64, 24), kBackSlide);
    if (!small) {
        drawSlide(QPointF(44, 52), kMiddleSlide);
    }
    const QRectF front(QPointF(24, small ? 96 : 84), slide);
    drawSlide(front.topLeft(), Qt::white);

    // Title bar along the top of the front slide, inside its outline.
    QPainterPath bar;
    // Insetting by half the outline keeps the bar inside the slide's stroke, which is centred on
    // the edge. Intersecting with a 34- or 40-unit strip cuts the bar off below the top, so only
    // its top corners stay rounded.
    bar.addRoundedRect(front.adjusted(outline / 2, outline / 2, -outline / 2, 0), 10, 10);
    QPainterPath barHeight;
    barHeight.addRect(QRectF(front.left(), front.top(), front.width(), small ? 40 : 34));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTitleBar);
    painter.drawPath(bar.intersected(barHeight));

    // Bullet points with their lines.
    const int lines = tiny ? 1 : small ? 2 : 3;
    const qreal firstLine = front.top() + (small ? 76 : 62);
    const qreal spacing = small ? 30 : 26;
    for (int i = 0; i < lines; ++i) {
        const qreal y = firstLine + i * spacing;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kInk);
        painter.drawEllipse(QPointF(front.left() + 24, y), small ? 9 : 6, small ? 9 : 6);
        painter.setPen(QPen(kLine, small ? 14 : 8, Qt::SolidLine, Qt::RoundCap));
        // The second line is shorter than the others, so the bullets read as text of uneven
        // length.
        painter.drawLine(QPointF(front.left() + 44, y), QPointF(front.left() + (i == 1 ? 104 : 128), y));
    }

    if (small) {
        return;
    }
    // The pencil of the deck's maker, across the lower right corner.
    painter.save();
    // After this rotation the tip, at negative x, points down and to the left of the pivot, and
    // the cap points up and to the right.
    painter.translate(206, 190);
    painter.rotate(-45);
    painter.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kPencil);
    painter.drawRect(QRectF(-48, -13, 84, 26));
    painter.setBrush(kTitleBar);
    painter.drawRoundedRect(QRectF(36, -13, 16, 26), 4, 4);
    QPainterPath tip;
    tip.moveTo(-48, -13);
    tip.lineTo(-78, 0);
    tip.lineTo(-48, 13);
    tip.closeSubpath();
    painter.setBrush(kWood);
    painter.drawPath(tip);
    painter.setBrush(kInk);
    // The lead is the last 12 units of the 30-unit cone. Its half-height of 5.2 equals 13 × 12 /
    // 30, so it follows the cone's edges exactly.
    QPainterPath lead;
    lead.moveTo(-66, -5.2);
    lead.lineTo(-78, 0);
    lead.lineTo(-66, 5.2);
    lead.closeSubpath();
    painter.drawPath(lead);
    painter.restore();
}

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps everything outside the slides clear in the saved PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Maps 256 units onto the image: at size 48 the factor is 0.1875.
    painter.scale(size / 256.0, size / 256.0);
    paintIcon(painter, size);
    return image;
}

QImage sampleSplash()
{
    QImage image(480, 270, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x58));
    sky.setColorAt(1, QColor(0x3b, 0x6e, 0x8f));
    painter.fillRect(image.rect(), sky);

    painter.save();
    painter.translate(28, 52);
    // At 0.66 the icon spans about 169 px, from x 28 to about 197, which stays left of the text
    // starting at 220.
    painter.scale(0.66, 0.66);
    // Passing 256 keeps full detail even though the icon is painted smaller.
    paintIcon(painter, 256);
    painter.restore();

    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(46);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(220, 70, 250, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Deckwright"));
    QFont subtitle(QStringLiteral("Liberation Sans"));
    subtitle.setPixelSize(16);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xdc, 0xe8, 0xf3));
    painter.drawText(QRectF(222, 136, 250, 60), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Write your plan section by section,\nthen watch the slides fill in."));
    painter.setPen(QPen(kTitleBar, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(224, 126), QPointF(330, 126));
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    // This must be set before QGuiApplication is constructed, so painting works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_program_art <icon folder> <sample splash picture.png>\n");
        return 2;
    }
    const QString iconFolder = QFile::decodeName(argv[1]);
    // Creates the folder and any parents. If that fails, the first save fails and reports it.
    QDir().mkpath(iconFolder);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = iconFolder + QStringLiteral("/deckwright-%1.png").arg(size);
        if (!icon(size).save(path)) {
            std::fprintf(stderr, "make_program_art: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString splashPath = QFile::decodeName(argv[2]);
    QDir().mkpath(QFileInfo(splashPath).path());
    if (!sampleSplash().save(splashPath)) {
        std::fprintf(stderr, "make_program_art: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
