#include "shell/ui/DevicePixelStyle.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <cmath>

using namespace deckwright;

// A statement box drawn at fractional scale factors, at positions that start at different parts
// of a screen pixel: every edge line of its frame and the left border of its scroll bar must be
// there, whole and dark, in the picture the window system shows.
class TestDevicePixelStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxEdgesAreWholeAtEveryPosition_data();
    void boxEdgesAreWholeAtEveryPosition();
};

namespace {

// Fraction of the middle of a screen line, from begin to end along it, that is drawn dark.
double darkShare(const QImage& image, bool row, int at, int begin, int end)
{
    const int from = begin + (end - begin) / 5;
    const int to = end - (end - begin) / 5;
    int dark = 0;
    for (int i = from; i < to; ++i) {
        dark += qGray(row ? image.pixel(i, at) : image.pixel(at, i)) < 0xd8 ? 1 : 0;
    }
    return to > from ? double(dark) / (to - from) : 0;
}

// The darkest screen line near an edge at a fractional screen coordinate: a line of the edge may
// lie on either pixel the edge touches or on the next one inward.
double edgeShare(const QImage& image, bool row, qreal edge, int inward, int begin, int end)
{
    const int first = int(std::floor(edge)) - (inward > 0 ? 0 : 1);
    double best = 0;
    for (int step = -1; step <= 1; ++step) {
        best = std::max(best, darkShare(image, row, first + step * inward, begin, end));
    }
    return best;
}

} // namespace

void TestDevicePixelStyle::initTestCase()
{
    // The desktop's style varies; the one whose lines went missing is the one checked.
    QApplication::setStyle(new DevicePixelStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void TestDevicePixelStyle::boxEdgesAreWholeAtEveryPosition_data()
{
    QTest::addColumn<QPoint>("position");
    for (int offset = 0; offset < 4; ++offset) {
        QTest::addRow("at %d,%d", offset, offset + 1) << QPoint(offset, offset + 1);
        QTest::addRow("at %d,%d", offset + 1, offset) << QPoint(offset + 1, offset);
    }
}

void TestDevicePixelStyle::boxEdgesAreWholeAtEveryPosition()
{
    QFETCH(QPoint, position);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 200, 160);
    QPlainTextEdit box(&window);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.setGeometry(QRect(position, QSize(161, 121)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    // The window's own picture as painted, before the window system shows it anywhere.
    QPaintDevice* painted = window.backingStore()->paintDevice();
    QVERIFY(painted && painted->devType() == QInternal::Image);
    const QImage image = *static_cast<QImage*>(painted);
    const qreal scale = window.devicePixelRatioF();
    QCOMPARE(image.size(), (QSizeF(window.size()) * scale).toSize());

    const QRectF onScreen(QPointF(position) * scale, QSizeF(box.size()) * scale);
    const int begin = int(onScreen.top());
    const int end = int(onScreen.bottom());
    const qreal barLeft = (position.x() + box.verticalScrollBar()->mapTo(&box, QPoint(0, 0)).x()) * scale;
    const struct
    {
        const char* edge;
        double share;
    } edges[] = {
        {"top", edgeShare(image, true, onScreen.top(), 1, int(onScreen.left()), int(onScreen.right()))},
        {"bottom",
         edgeShare(image, true, onScreen.bottom(), -1, int(onScreen.left()), int(onScreen.right()))},
        {"left", edgeShare(image, false, onScreen.left(), 1, begin, end)},
        {"right", edgeShare(image, false, onScreen.right(), -1, begin, end)},
        {"scroll bar", edgeShare(image, false, barLeft, 1, begin, end)},
    };
    for (const auto& edge : edges) {
        QVERIFY2(edge.share > 0.95, qPrintable(QStringLiteral("%1 line %2% drawn at scale %3")
                                                   .arg(edge.edge)
                                                   .arg(int(edge.share * 100))
                                                   .arg(scale)));
    }
}

// Qt reads the scale factor once, when the program starts; so the checks run in a copy of this
// program per factor, on the offscreen platform, whose picture is exactly what was painted.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);
        QApplication app(argc, argv);
        TestDevicePixelStyle test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const char* scale : {"1", "1.25", "1.5", "1.75", "2"}) {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        copy.waitForFinished(-1);
        failed += copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : 1;
    }
    return failed == 0 ? 0 : 1;
}

#include "test_device_pixel_style.moc"
