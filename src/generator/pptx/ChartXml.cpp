/*
 * Builds the two parts of an embedded chart: the DrawingML chart XML and the xlsx workbook that
 * holds its data. chartPart writes a c:chartSpace document with pugixml, with one c:ser per series
 * name. Each series points by formula at cells of Sheet1 and caches the same texts and numbers.
 * chartWorkbook lays those cells out with libxlsxwriter to match the formulas: row 1 holds the
 * headers, column A holds the categories, and column n+1 holds series n. Both functions pass texts
 * through runText and use the same number format. The relationship id given to chartPart becomes
 * the chart's external data reference.
 */
#include "generator/pptx/ChartXml.h"

#include "generator/pptx/ShapeTextXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <pugixml.hpp>
#include <sstream>
#include <xlsxwriter.h>

namespace deckwright::pptx {
namespace {

const char* const kChartNamespace = "http://schemas.openxmlformats.org/drawingml/2006/chart";
const char* const kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kSheet = "Sheet1";
// Axis ids: any two numbers, the same in the chart and its axes.
const char* const kCategoryAxis = "500000001";
const char* const kValueAxis = "500000002";
// The theme has six accent colours; the seventh series starts again with the first.
constexpr int kAccents = 6;
// Type sizes in hundredths of a point: the chart's text, its title.
const char* const kTextSize = "1400";
const char* const kTitleSize = "2000";

pugi::xml_node add(pugi::xml_node parent, const char* name)
{
    return parent.append_child(name);
}

// Appends a child that carries its setting in a val attribute, the form most chart settings take.
// It returns the child so callers can nest more elements under it.
pugi::xml_node valued(pugi::xml_node parent, const char* name, const char* value)
{
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("val") = value;
    return node;
}

// Uses the same runText step that chartWorkbook applies to its cells, so the cached strings match
// the workbook's texts.
std::string utf8(const QString& text)
{
    return runText(text).toStdString();
}

std::string accent(int index)
{
    // Index 0 gives accent1, 5 gives accent6, and 7 wraps to accent2.
    return "accent" + std::to_string(index % kAccents + 1);
}

// Solid fill (and for lines the line) in a theme colour.
void themeFill(pugi::xml_node spPr, const std::string& colour, bool line)
{
    // A line series gets only an outline in the colour, 28575 EMU wide (2.25 pt at 12700 EMU per
    // point), and no area fill.
    if (line) {
        pugi::xml_node ln = add(spPr, "a:ln");
        ln.append_attribute("w") = "28575";
        valued(add(ln, "a:solidFill"), "a:schemeClr", colour.c_str());
        return;
    }
    valued(add(spPr, "a:solidFill"), "a:schemeClr", colour.c_str());
}

// Text properties of a chart element: the given size, the theme's text colour.
void textProperties(pugi::xml_node parent, const char* size)
{
    // The default run properties on the paragraph set the size and colour for every text of the
    // element that has no size or colour of its own.
    pugi::xml_node txPr = add(parent, "c:txPr");
    add(txPr, "a:bodyPr");
    add(txPr, "a:lstStyle");
    pugi::xml_node p = add(txPr, "a:p");
    pugi::xml_node defRPr = add(add(p, "a:pPr"), "a:defRPr");
    defRPr.append_attribute("sz") = size;
    valued(add(defRPr, "a:solidFill"), "a:schemeClr", "tx1");
    add(p, "a:endParaRPr").append_attribute("lang") = "en-US";
}

void title(pugi::xml_node chart, const QString& text)
{
    pugi::xml_node title = add(chart, "c:title");
    pugi::xml_node rich = add(add(title, "c:tx"), "c:rich");
    add(rich, "a:bodyPr");
    add(rich, "a:lstStyle");
    pugi::xml_node p = add(rich, "a:p");
    pugi::xml_node defRPr = add(add(p, "a:pPr"), "a:defRPr");
    defRPr.append_attribute("sz") = kTitleSize;
    pugi::xml_node r = add(p, "a:r");
    add(r, "a:rPr").append_attribute("lang") = "en-US";
    add(r, "a:t").text() = utf8(text).c_str();
    // An overlay of 0 keeps the title from being drawn over the plot area.
    valued(title, "c:overlay", "0");
}

// Rows count from 1 as in a formula, while `column` counts from 0 through columnName. For example,
// (1, 2, 4) gives Sheet1!$B$2:$B$4, and (1, 1, 1) gives the single cell Sheet1!$B$1.
std::string reference(int column, int firstRow, int lastRow)
{
    const std::string name = columnName(column).toStdString();
    std::string result = std::string(kSheet) + "!$" + name + "$" + std::to_string(firstRow);
    if (lastRow != firstRow) {
        result += ":$" + name + "$" + std::to_string(lastRow);
    }
    return result;
}

void strReference(pugi::xml_node parent, const std::string& formula, const QStringList& texts)
{
    // The cache repeats the texts the formula points at, with ptCount equal to their number and
    // idx counting from 0, so the chart can be drawn without opening the workbook.
    pugi::xml_node ref = add(parent, "c:strRef");
    add(ref, "c:f").text() = formula.c_str();
    pugi::xml_node cache = add(ref, "c:strCache");
    valued(cache, "c:ptCount", std::to_string(texts.size()).c_str());
    for (int i = 0; i < texts.size(); ++i) {
        pugi::xml_node pt = add(cache, "c:pt");
        pt.append_attribute("idx") = i;
        add(pt, "c:v").text() = utf8(texts.at(i)).c_str();
    }
}

void numReference(pugi::xml_node parent, const std::string& formula, const QList<double>& values,
                  const QString& format)
{
    pugi::xml_node ref = add(parent, "c:numRef");
    add(ref, "c:f").text() = formula.c_str();
    pugi::xml_node cache = add(ref, "c:numCache");
    // This is the same format chartWorkbook gives the value cells.
    add(cache, "c:formatCode").text() = format.toStdString().c_str();
    valued(cache, "c:ptCount", std::to_string(values.size()).c_str());
    for (int i = 0; i < values.size(); ++i) {
        pugi::xml_node pt = add(cache, "c:pt");
        pt.append_attribute("idx") = i;
        // Shortest text that reads back as the same double.
        add(pt, "c:v").text() = QString::number(values.at(i), 'g', 17).toStdString().c_str();
    }
}

void pieLabels(pugi::xml_node series)
{
    // The labels show only each slice's percentage, formatted 0% rather than linked to the cells,
    // so a quarter of the total reads 25%.
    pugi::xml_node labels = add(series, "c:dLbls");
    pugi::xml_node format = add(labels, "c:numFmt");
    format.append_attribute("formatCode") = "0%";
    format.append_attribute("sourceLinked") = "0";
    textProperties(labels, kTextSize);
    valued(labels, "c:dLblPos", "bestFit");
    valued(labels, "c:showLegendKey", "0");
    valued(labels, "c:showVal", "0");
    valued(labels, "c:showCatName", "0");
    valued(labels, "c:showSerName", "0");
    valued(labels, "c:showPercent", "1");
    valued(labels, "c:showBubbleSize", "0");
    valued(labels, "c:showLeaderLines", "1");
}

void series(pugi::xml_node chart, const om::ChartContent& content, int index)
{
    // With three categories and index 0, the series name comes from Sheet1!$B$1, the categories
    // from Sheet1!$A$2:$A$4 and the values from Sheet1!$B$2:$B$4.
    const int rows = int(content.categories.size());
    pugi::xml_node ser = add(chart, "c:ser");
    valued(ser, "c:idx", std::to_string(index).c_str());
    valued(ser, "c:order", std::to_string(index).c_str());
    strReference(add(ser, "c:tx"), reference(index + 1, 1, 1), {content.seriesNames.value(index)});
    const bool pie = content.type == om::ChartType::Pie;
    const bool line = content.type == om::ChartType::Line;
    // Pie series have no series-wide fill; each slice gets its own fill in the point loop below.
    if (!pie) {
        themeFill(add(ser, "c:spPr"), accent(index), line);
    }
    if (line) {
        pugi::xml_node marker = add(ser, "c:marker");
        valued(marker, "c:symbol", "circle");
        valued(marker, "c:size", "7");
        themeFill(add(marker, "c:spPr"), accent(index), false);
    } else if (!pie) {
        // A bar with a negative value keeps its accent fill.
        valued(ser, "c:invertIfNegative", "0");
    }
    if (pie) {
        // Slices take their accent by point index, so a seventh slice repeats accent1.
        for (int point = 0; point < rows; ++point) {
            pugi::xml_node dPt = add(ser, "c:dPt");
            valued(dPt, "c:idx", std::to_string(point).c_str());
            valued(dPt, "c:bubble3D", "0");
            pugi::xml_node spPr = add(dPt, "c:spPr");
            themeFill(spPr, accent(point), false);
            // A thin line in the background colour keeps neighbouring slices apart.
            pugi::xml_node ln = add(spPr, "a:ln");
            ln.append_attribute("w") = "12700";
            valued(add(ln, "a:solidFill"), "a:schemeClr", "bg1");
        }
        pieLabels(ser);
    }
    strReference(add(ser, "c:cat"), reference(0, 2, rows + 1), content.categories);
    // When `values` has no list at this index, QList::value gives an empty list, and the cache
    // holds no points.
    numReference(add(ser, "c:val"), reference(index + 1, 2, rows + 1), content.values.value(index),
                 content.numberFormat);
    if (line) {
        // Points are joined by straight segments.
        valued(ser, "c:smooth", "0");
    }
}

void axes(pugi::xml_node plotArea, const om::ChartContent& content)
{
    // Bar means horizontal bars: the category axis stands on the left, and the value axis is
    // placed at the top and crosses at the category axis's maximum. Columns and lines keep the
    // usual bottom and left axes.
    const bool across = content.type == om::ChartType::Bar;
    pugi::xml_node category = add(plotArea, "c:catAx");
    valued(category, "c:axId", kCategoryAxis);
    // Bars are listed from the top, in the table's order.
    valued(add(category, "c:scaling"), "c:orientation", across ? "maxMin" : "minMax");
    valued(category, "c:delete", "0");
    valued(category, "c:axPos", across ? "l" : "b");
    valued(category, "c:majorTickMark", "none");
    valued(category, "c:minorTickMark", "none");
    // low keeps the category labels at the low edge of the plot rather than at the zero line when
    // values go negative.
    valued(category, "c:tickLblPos", "low");
    textProperties(category, kTextSize);
    valued(category, "c:crossAx", kValueAxis);
    valued(category, "c:crosses", "autoZero");
    valued(category, "c:auto", "1");
    valued(category, "c:lblAlgn", "ctr");
    valued(category, "c:lblOffset", "100");
    valued(category, "c:noMultiLvlLbl", "0");

    pugi::xml_node value = add(plotArea, "c:valAx");
    valued(value, "c:axId", kValueAxis);
    valued(add(value, "c:scaling"), "c:orientation", "minMax");
    valued(value, "c:delete", "0");
    valued(value, "c:axPos", across ? "t" : "l");
    // The gridlines are 6350 EMU (0.5 pt) wide. They take the text colour at 15% luminance plus
    // 85%, so black text gives a grey at 85% luminance.
    pugi::xml_node gridlines = add(add(add(value, "c:majorGridlines"), "c:spPr"), "a:ln");
    gridlines.append_attribute("w") = "6350";
    pugi::xml_node grey = valued(add(gridlines, "a:solidFill"), "a:schemeClr", "tx1");
    valued(grey, "a:lumMod", "15000");
    valued(grey, "a:lumOff", "85000");
    pugi::xml_node format = add(value, "c:numFmt");
    format.append_attribute("formatCode") = content.numberFormat.toStdString().c_str();
    // sourceLinked 0 makes the axis use content.numberFormat rather than the cells' own format.
    format.append_attribute("sourceLinked") = "0";
    valued(value, "c:majorTickMark", "none");
    valued(value, "c:minorTickMark", "none");
    valued(value, "c:tickLblPos", "nextTo");
    textProperties(value, kTextSize);
    valued(value, "c:crossAx", kCategoryAxis);
    valued(value, "c:crosses", across ? "max" : "autoZero");
    valued(value, "c:crossBetween", "between");
}

} // namespace

QString columnName(int column)
{
    QString name;
    // Works in base 26 with no zero digit. Column 0 gives A and 25 gives Z. For 26: rest 27 gives
    // A, then rest 1 gives A, so AA. For 27: rest 28 gives B, then rest 1 gives A, so AB. A
    // negative column gives an empty name.
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
        name.prepend(QChar(u'A' + (rest - 1) % 26));
    }
    return name;
}

QByteArray chartPart(const om::ChartContent& content, const QString& workbookRelationship)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_node space = document.append_child("c:chartSpace");
    space.append_attribute("xmlns:c") = kChartNamespace;
    space.append_attribute("xmlns:a") = kDrawingNamespace;
    space.append_attribute("xmlns:r") = kRelationshipsNamespace;
    valued(space, "c:date1904", "0");
    valued(space, "c:roundedCorners", "0");

    pugi::xml_node chart = add(space, "c:chart");
    if (!content.title.isEmpty()) {
        title(chart, content.title);
    }
    // 1 when there is no title, which tells a reader not to show an automatic title instead.
    valued(chart, "c:autoTitleDeleted", content.title.isEmpty() ? "1" : "0");
    pugi::xml_node plotArea = add(chart, "c:plotArea");
    add(plotArea, "c:layout");
    // The chart schema fixes the order of a chart type's children. Settings that come before the
    // series are written here, and those that must follow them (gap width, marker, axis ids) are
    // written in the second switch after the loop.
    pugi::xml_node kind;
    switch (content.type) {
    case om::ChartType::Pie:
        kind = add(plotArea, "c:pieChart");
        valued(kind, "c:varyColors", "1");
        break;
    case om::ChartType::Bar:
    case om::ChartType::Column:
        kind = add(plotArea, "c:barChart");
        valued(kind, "c:barDir", content.type == om::ChartType::Bar ? "bar" : "col");
        valued(kind, "c:grouping", "clustered");
        valued(kind, "c:varyColors", "0");
        break;
    case om::ChartType::Line:
        kind = add(plotArea, "c:lineChart");
        valued(kind, "c:grouping", "standard");
        valued(kind, "c:varyColors", "0");
        break;
    }
    // There is one series per name; its values and its column are matched to it by the same index.
    for (int index = 0; index < content.seriesNames.size(); ++index) {
        series(kind, content, index);
    }
    switch (content.type) {
    case om::ChartType::Pie:
        valued(kind, "c:firstSliceAng", "0");
        break;
    case om::ChartType::Bar:
    case om::ChartType::Column:
        valued(kind, "c:gapWidth", "80");
        valued(kind, "c:axId", kCategoryAxis);
        valued(kind, "c:axId", kValueAxis);
        break;
    case om::ChartType::Line:
        valued(kind, "c:marker", "1");
        valued(kind, "c:axId", kCategoryAxis);
        valued(kind, "c:axId", kValueAxis);
        break;
    }
    // Pie charts name no axis ids and get no axes.
    if (content.type != om::ChartType::Pie) {
        axes(plotArea, content);
    }
    pugi::xml_node legend = add(chart, "c:legend");
    valued(legend, "c:legendPos", content.type == om::ChartType::Pie ? "r" : "b");
    valued(legend, "c:overlay", "0");
    textProperties(legend, kTextSize);
    valued(chart, "c:plotVisOnly", "1");
    valued(chart, "c:dispBlanksAs", "gap");
    // This is the default text for chart elements that have no text properties of their own.
    textProperties(space, kTextSize);
    pugi::xml_node external = add(space, "c:externalData");
    // This is the relationship id the chart uses to reach its embedded workbook.
    external.append_attribute("r:id") = workbookRelationship.toStdString().c_str();
    valued(external, "c:autoUpdate", "0");

    std::ostringstream out;
    // format_raw with an empty indent writes the XML with no added whitespace.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

QByteArray chartWorkbook(const om::ChartContent& content)
{
    // libxlsxwriter writes files only; the folder is ours alone (0700) and removed at the end.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        throw om::AutomationError(
            QStringLiteral("No private folder for the chart's data: %1").arg(folder.errorString()));
    }
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("data.xlsx")));
    const QByteArray temporary = QFile::encodeName(folder.path());
    // libxlsxwriter's own temporary files also go into the private folder.
    lxw_workbook_options options = {};
    options.tmpdir = const_cast<char*>(temporary.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        throw om::AutomationError(QStringLiteral("The chart's data sheet could not be started."));
    }
    // A fixed date (2000-01-01), also for the zip's entries: the same plan gives the same workbook.
    lxw_doc_properties properties = {};
    properties.created = 946684800;
    workbook_set_properties(workbook, &properties);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, kSheet);
    // This single format, built from content.numberFormat, is given to every value cell.
    lxw_format* number = workbook_add_format(workbook);
    const QByteArray numberFormat = content.numberFormat.toUtf8();
    format_set_num_format(number, numberFormat.constData());
    const auto text = [](const QString& value) { return runText(value).toUtf8(); };
    worksheet_write_string(sheet, 0, 0, text(content.categoryHeader).constData(), nullptr);
    for (int column = 0; column < content.seriesNames.size(); ++column) {
        worksheet_write_string(sheet, 0, lxw_col_t(column + 1),
                               text(content.seriesNames.at(column)).constData(), nullptr);
    }
    for (int row = 0; row < content.categories.size(); ++row) {
        worksheet_write_string(sheet, lxw_row_t(row + 1), 0, text(content.categories.at(row)).constData(),
                               nullptr);
        for (int column = 0; column < content.values.size(); ++column) {
            worksheet_write_number(sheet, lxw_row_t(row + 1), lxw_col_t(column + 1),
                                   content.values.at(column).value(row), number);
        }
    }
    // Sets column A through the last series column, both ends included, to a width of 16
    // characters.
    worksheet_set_column(sheet, 0, lxw_col_t(content.seriesNames.size()), 16, nullptr);
    // Closing writes the file; only after that can its bytes be read.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        throw om::AutomationError(QStringLiteral("The chart's data sheet could not be written: %1")
                                      .arg(QString::fromUtf8(lxw_strerror(error))));
    }
    // The file must be read before returning, because the folder and its file are removed when
    // `folder` goes out of scope.
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw om::AutomationError(QStringLiteral("The chart's data sheet could not be read back."));
    }
    return file.readAll();
}

} // namespace deckwright::pptx
