/*
 * Checks LoadCursorFile and ProgramIcon. The shipped hand cursor is read from the source tree and
 * written under its own file name into a temporary folder. Some cases first change its hot spot
 * bytes or replace the file with broken content, and then load it. The loaded cursor is checked
 * for size, hot spot and pixels, or, for broken input, that no cursor comes back. The program icon
 * is checked at each listed size.
 */
#include "shell/ui/HandCursor.h"
#include "shell/ui/ProgramIcon.h"
#include "support/GuiTestMain.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace deckwright;

namespace {

// Gives an empty array when DECKWRIGHT_SOURCE_DIR is unset or the file can't be opened;
// unreadableFilesGiveNoCursor_data checks for this.
QByteArray shippedCursor()
{
    QFile file(qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") + QStringLiteral("/resources") +
               kHandCursorFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// In the CUR format the first directory entry keeps the hot spot x and y as 16-bit little-endian
// values at bytes 10 and 12. The bytes must be at least 14 long.
QByteArray withHotSpot(QByteArray bytes, quint16 x, quint16 y)
{
    qToLittleEndian(x, bytes.data() + 10);
    qToLittleEndian(y, bytes.data() + 12);
    return bytes;
}

// An icon file uses the same container as a cursor, so this checks that the loader tells the two
// apart.
QByteArray iconFile()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    return buffer.data();
}

} // namespace

class TestCursorAndIcon : public QObject
{
    Q_OBJECT

private slots:
    void shippedCursorIsAHandWithItsHotSpotAtTheFingertip();
    void hotSpotComesFromTheFileAndStaysOnTheImage_data();
    void hotSpotComesFromTheFileAndStaysOnTheImage();
    void unreadableFilesGiveNoCursor_data();
    void unreadableFilesGiveNoCursor();
    void programIconComesInEverySize();
};

void TestCursorAndIcon::shippedCursorIsAHandWithItsHotSpotAtTheFingertip()
{
    QTemporaryDir folder;
    const QString path = folder.path() + kHandCursorFile;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(shippedCursor());
    file.close();

    const std::optional<QCursor> cursor = LoadCursorFile(path);
    QVERIFY(cursor);
    QCOMPARE(cursor->shape(), Qt::BitmapCursor);
    const QImage image = cursor->pixmap().toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // A 32 by 32 image with its hot spot at (11, 1).
    QCOMPARE(cursor->hotSpot(), QPoint(11, 1));
    // Transparent around the hand, drawn under the hot spot, white inside the finger.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 0)), 0);
    QVERIFY(qAlpha(image.pixel(11, 1)) > 0);
    QCOMPARE(image.pixel(11, 6), qRgb(255, 255, 255));
}

void TestCursorAndIcon::hotSpotComesFromTheFileAndStaysOnTheImage_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("top left") << 0 << 0 << QPoint(0, 0);
    QTest::newRow("inside") << 20 << 7 << QPoint(20, 7);
    // A hot spot outside the image is clamped to the last pixel: 200 and 40 both become 31 on a 32
    // by 32 image.
    QTest::newRow("past the right and bottom edges") << 200 << 40 << QPoint(31, 31);
}

void TestCursorAndIcon::hotSpotComesFromTheFileAndStaysOnTheImage()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QPoint, expected);
    QTemporaryDir folder;
    QFile file(folder.path() + kHandCursorFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(withHotSpot(shippedCursor(), quint16(x), quint16(y)));
    file.close();
    const std::optional<QCursor> cursor = LoadCursorFile(file.fileName());
    QVERIFY(cursor);
    QCOMPARE(cursor->hotSpot(), expected);
}

void TestCursorAndIcon::unreadableFilesGiveNoCursor_data()
{
    QTest::addColumn<QByteArray>("content"); // "missing" stands for no file at all
    const QByteArray cursor = shippedCursor();
    QVERIFY(!cursor.isEmpty());
    QTest::newRow("missing") << QByteArray("missing");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is not a cursor, just some text in a file.\n");
    QTest::newRow("icon file, not a cursor") << iconFile();
    // 22 bytes hold the 6-byte header and one 16-byte directory entry, with none of the image data
    // after them.
    QTest::newRow("cursor header only") << cursor.left(22);
    QByteArray noImage = cursor;
    // Overwrites the 40 bytes that follow the header and directory, so the image data can't be
    // decoded.
    noImage.replace(22, 40, QByteArray(40, '\xee'));
    QTest::newRow("cursor header, broken image") << noImage;
}

void TestCursorAndIcon::unreadableFilesGiveNoCursor()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    const QString path = folder.path() + kHandCursorFile;
    // The "missing" text means no file is written. For the other cases the inner scope closes the
    // file, through QFile's destructor, before it is loaded.
    if (content != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(!LoadCursorFile(path));
}

void TestCursorAndIcon::programIconComesInEverySize()
{
    const QIcon icon = ProgramIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // Transparent corner, drawn middle.
        QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
    }
}

DECKWRIGHT_GUI_TEST_MAIN(TestCursorAndIcon)
#include "test_cursor_and_icon.moc"
