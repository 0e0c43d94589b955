// A chart as the office-free writer makes it: the chart part a presentation program draws from
// and the workbook it edits the data in must name the same cells and hold the same values, for
// every kind of chart; the part must keep the schemas; the same data gives the same bytes.

#include "generator/pptx/ChartXml.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <pugixml.hpp>

using namespace deckwright;

namespace {

// Writes the workbook to data.xlsx in folder, overwriting it on each call, and returns what "unzip
// -p" prints for one entry after waiting up to 30 s; it returns empty bytes if the file cannot be
// written.
QByteArray unzipped(const QByteArray& zip, const QString& entry, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("data.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(zip) != zip.size()) {
        return {};
    }
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// The workbook's first sheet as cell reference ("B2") to the text it shows.
std::map<QString, QString> sheetCells(const QByteArray& workbook, const QTemporaryDir& folder)
{
    pugi::xml_document strings;
    // Shared strings are kept in document order, so a cell of type "s" can use its value as an
    // index into texts.
    const QByteArray shared = unzipped(workbook, QStringLiteral("xl/sharedStrings.xml"), folder);
    strings.load_buffer(shared.constData(), size_t(shared.size()));
    QStringList texts;
    for (const pugi::xml_node si : strings.child("sst").children("si")) {
        texts.append(QString::fromUtf8(si.child_value("t")));
    }
    pugi::xml_document sheet;
    const QByteArray xml = unzipped(workbook, QStringLiteral("xl/worksheets/sheet1.xml"), folder);
    sheet.load_buffer(xml.constData(), size_t(xml.size()));
    std::map<QString, QString> cells;
    for (const pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
        for (const pugi::xml_node c : row.children("c")) {
            const QString value = QString::fromUtf8(c.child_value("v"));
            // A cell of type "s" holds an index, so v=3 shows texts[3]; any other cell keeps its
            // raw value, numbers as text.
            cells[QString::fromUtf8(c.attribute("r").value())] =
                QString::fromUtf8(c.attribute("t").value()) == QLatin1String("s") ? texts.value(value.toInt())
                                                                                  : value;
        }
    }
    return cells;
}

// The cells a formula such as "Sheet1!$B$2:$B$5" names, in order.
QStringList cellsOf(const QString& formula)
{
    // "Sheet1!$B$2:$B$5" loses its sheet and "$" signs and becomes ["B2", "B5"]; the letters
    // before the first digit give the column "B", and rows 2 to 5 give B2, B3, B4, B5. A single
    // cell gives one part, so first equals last and one cell comes back. A range is read as one
    // column.
    const QStringList parts =
        formula.section(QLatin1Char('!'), 1).remove(QLatin1Char('$')).split(QLatin1Char(':'));
    const QString column = parts.first().section(QRegularExpression(QStringLiteral("\\d")), 0, 0);
    const int first = parts.first().mid(column.size()).toInt();
    const int last = parts.last().mid(column.size()).toInt();
    QStringList cells;
    for (int row = first; row <= last; ++row) {
        cells.append(column + QString::number(row));
    }
    return cells;
}

// Writes the part to chart.xml and runs xmllint against the schemas under DECKWRIGHT_SOURCE_DIR;
// returns xmllint's error output when it exits non-zero and an empty string otherwise.
QString schemaErrors(const QByteArray& part, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("chart.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(part);
    file.close();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           qEnvironmentVariable("DECKWRIGHT_SOURCE_DIR") +
                                               QStringLiteral("/../shared/ooxml-schemas/all.xsd"),
                                           path});
    lint.waitForFinished(60000);
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

} // namespace

class TestChartXml : public QObject
{
    Q_OBJECT

private slots:
    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        // Indexes are zero-based: 26 single letters end at 25, and 26 × 26 two-letter names
        // follow, so the last of them is 26 + 676 - 1 = 701.
        QTest::newRow("first") << 0 << "A";
        QTest::newRow("last of one letter") << 25 << "Z";
        QTest::newRow("first of two") << 26 << "AA";
        QTest::newRow("last of two") << 701 << "ZZ";
        QTest::newRow("first of three") << 702 << "AAA";
    }

    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QCOMPARE(pptx::columnName(column), name);
    }

    void partAndWorkbookHoldTheSameCells_data()
    {
        QTest::addColumn<om::ChartType>("type");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QByteArray>("kind");
        // kind is the plot element each type must produce; bars and columns share c:barChart and
        // differ only in c:barDir.
        QTest::newRow("pie of four slices") << om::ChartType::Pie << 1 << 4 << QByteArray("c:pieChart");
        QTest::newRow("bars, three series") << om::ChartType::Bar << 3 << 5 << QByteArray("c:barChart");
        QTest::newRow("columns, one category") << om::ChartType::Column << 2 << 1 << QByteArray("c:barChart");
        // Series n takes column n + 1, so the 27th series lands in columnName(27), "AB", past Z.
        QTest::newRow("line, 30 categories past column Z")
            << om::ChartType::Line << 27 << 30 << QByteArray("c:lineChart");
    }

    void partAndWorkbookHoldTheSameCells()
    {
        QFETCH(om::ChartType, type);
        QFETCH(int, series);
        QFETCH(int, categories);
        QFETCH(QByteArray, kind);
        om::ChartContent content;
        content.type = type;
        // Markup characters and a typographic apostrophe in the title must come back unchanged
        // through escaping.
        content.title = QStringLiteral("Share <&> \u2019");
        content.categoryHeader = QStringLiteral("Channel");
        content.numberFormat = QStringLiteral("#,##0.0");
        for (int row = 0; row < categories; ++row) {
            content.categories.append(QStringLiteral("Channel %1 & co").arg(row + 1));
        }
        for (int column = 0; column < series; ++column) {
            content.seriesNames.append(QStringLiteral("Year %1").arg(2025 + column));
            QList<double> values;
            for (int row = 0; row < categories; ++row) {
                // Each value is distinct, e.g. row 2 of series 1 gives 21.1, so a value read from
                // the wrong cell shows up.
                values.append(0.1 + row * 10 + column);
            }
            content.values.append(values);
        }
        QTemporaryDir folder;
        // "rId9" is the relationship id the part must name in c:externalData.
        const QByteArray part = pptx::chartPart(content, QStringLiteral("rId9"));
        QCOMPARE(schemaErrors(part, folder), QString());
        const QByteArray workbook = pptx::chartWorkbook(content);
        // Building the workbook twice gives the same bytes.
        QCOMPARE(pptx::chartWorkbook(content), workbook);
        const std::map<QString, QString> cells = sheetCells(workbook, folder);

        pugi::xml_document chart;
        QVERIFY(chart.load_buffer(part.constData(), size_t(part.size())));
        const pugi::xml_node space = chart.child("c:chartSpace");
        QCOMPARE(QString::fromUtf8(space.child("c:externalData").attribute("r:id").value()), "rId9");
        const pugi::xml_node plot = space.child("c:chart").child("c:plotArea").child(kind.constData());
        QVERIFY(plot);
        if (kind == "c:barChart") {
            QCOMPARE(QString::fromUtf8(plot.child("c:barDir").attribute("val").value()),
                     type == om::ChartType::Bar ? "bar" : "col");
        }
        QCOMPARE(int(std::distance(plot.children("c:ser").begin(), plot.children("c:ser").end())), series);
        int column = 0;
        for (const pugi::xml_node ser : plot.children("c:ser")) {
            // Name, categories and values: each formula's cells hold what the chart shows.
            for (const char* const path : {"c:tx/c:strRef", "c:cat/c:strRef", "c:val/c:numRef"}) {
                const pugi::xml_node ref = ser.first_element_by_path(path);
                QVERIFY2(ref, path);
                const QStringList named = cellsOf(QString::fromUtf8(ref.child_value("c:f")));
                // A strRef carries a c:strCache and a numRef a c:numCache.
                const pugi::xml_node cache =
                    ref.child("c:strCache") ? ref.child("c:strCache") : ref.child("c:numCache");
                // The cache must declare as many points as the formula names cells.
                QCOMPARE(cache.child("c:ptCount").attribute("val").as_int(), int(named.size()));
                int index = 0;
                for (const pugi::xml_node pt : cache.children("c:pt")) {
                    const QString cell = named.value(index++);
                    const QString shown = QString::fromUtf8(pt.child_value("c:v"));
                    QVERIFY2(cells.count(cell), qPrintable(cell));
                    if (cache.name() == std::string("c:numCache")) {
                        // Numbers are compared as values, since the workbook and the cache may
                        // spell the same number differently.
                        QCOMPARE(cells.at(cell).toDouble(), shown.toDouble());
                    } else {
                        QCOMPARE(cells.at(cell), shown);
                    }
                }
                // There must be a point for every named cell, not only matching ones.
                QCOMPARE(index, int(named.size()));
            }
            // Series n's values sit in column n + 1, from row 2 down to categories + 1 under the
            // header row; four categories for the first series give B2:B5.
            QCOMPARE(cellsOf(QString::fromUtf8(ser.first_element_by_path("c:val/c:numRef/c:f").text().get())),
                     cellsOf(QStringLiteral("Sheet1!$%1$2:$%1$%2")
                                 .arg(pptx::columnName(column + 1))
                                 .arg(categories + 1)));
            if (type == om::ChartType::Pie) {
                // A pie carries one c:dPt per slice.
                QCOMPARE(int(std::distance(ser.children("c:dPt").begin(), ser.children("c:dPt").end())),
                         categories);
            }
            ++column;
        }
        QCOMPARE(column, series);
        // A1 holds the category header.
        QCOMPARE(cells.at(QStringLiteral("A1")), QStringLiteral("Channel"));
        QCOMPARE(
            QString::fromUtf8(
                space.child("c:chart").first_element_by_path("c:title/c:tx/c:rich/a:p/a:r/a:t").text().get()),
            content.title);
    }
};

// A Qt test main with no application object.
QTEST_APPLESS_MAIN(TestChartXml)
#include "test_chart_xml.moc"
