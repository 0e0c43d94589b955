/*
 * Builds the DrawingML for a slide table from a TableData. writeTableFrame writes the frame's id,
 * name, place and size, then the grid and each row's cells, and writeCellText fills every cell
 * with fresh paragraphs passed through runText. The style id decides the colouring: with one,
 * cells carry only text and sizes and the named style does the rest; without one, runs and cells
 * carry explicit scheme colours, weight and the body font. Every length goes through emuOfPoints,
 * so the frame's extent equals the sum of its grid columns and row heights.
 */
#include "generator/pptx/TableXml.h"

#include "generator/pptx/ShapeTextXml.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace deckwright::pptx {
namespace {

constexpr double kEmuPerPoint = 12700.0;

// Writes a scheme colour fill; with tint, lumMod 20000 and lumOff 80000 keep 20% of the colour's
// luminance and add 80%, giving a pale shade for banded body rows.
void fillWith(pugi::xml_node parent, const std::string& a, const char* scheme, bool tint)
{
    pugi::xml_node colour =
        parent.append_child((a + "solidFill").c_str()).append_child((a + "schemeClr").c_str());
    colour.append_attribute("val") = scheme;
    if (tint) {
        colour.append_child((a + "lumMod").c_str()).append_attribute("val") = 20000;
        colour.append_child((a + "lumOff").c_str()).append_attribute("val") = 80000;
    }
}

// Left, and any value the switch does not list, falls back to "l".
const char* alignmentValue(om::ParagraphAlignment alignment)
{
    switch (alignment) {
    case om::ParagraphAlignment::Center:
        return "ctr";
    case om::ParagraphAlignment::Right:
        return "r";
    case om::ParagraphAlignment::Left:
        break;
    }
    return "l";
}

// Each paragraph becomes at most one run, sized by its first character's size; the body's bold and
// italic flags are not read. The empty bodyPr and lstStyle come ahead of the paragraphs, as the
// schema orders them.
void writeCellText(pugi::xml_node tc, const std::string& a, const TextBody& body, bool header, bool styled)
{
    pugi::xml_node txBody = tc.append_child((a + "txBody").c_str());
    txBody.append_child((a + "bodyPr").c_str());
    txBody.append_child((a + "lstStyle").c_str());
    // Without a style, the header row gets bold bg1 text over its accent1 cell fill and body rows
    // get tx1. The fill is appended before latin because rPr's schema puts fill elements ahead of
    // font elements.
    const auto runProperties = [&](pugi::xml_node node, float size) {
        node.append_attribute("lang") = "en-US";
        // A size of 0 means unset and leaves sz out.
        if (size > 0) {
            node.append_attribute("sz") = int(std::lround(size * 100));
        }
        if (!styled) {
            node.append_attribute("b") = header ? "1" : "0";
            fillWith(node, a, header ? "bg1" : "tx1", false);
            node.append_child((a + "latin").c_str()).append_attribute("typeface") = "+mn-lt";
        }
    };
    for (const Paragraph& paragraph : body.paragraphs()) {
        pugi::xml_node p = txBody.append_child((a + "p").c_str());
        if (paragraph.alignment) {
            p.append_child((a + "pPr").c_str()).append_attribute("algn") =
                alignmentValue(*paragraph.alignment);
        }
        const QString text = runText(paragraph.text);
        const float size = paragraph.sizes.isEmpty() ? 0 : paragraph.sizes.first();
        // An empty paragraph gets no run, only endParaRPr, which still carries the size that sets
        // the empty line's height.
        if (!text.isEmpty()) {
            pugi::xml_node run = p.append_child((a + "r").c_str());
            runProperties(run.append_child((a + "rPr").c_str()), size);
            run.append_child((a + "t").c_str()).text().set(text.toUtf8().constData());
        }
        runProperties(p.append_child((a + "endParaRPr").c_str()), size);
    }
}

} // namespace

// Rounds to the nearest EMU: 72 points give 914400.
long long emuOfPoints(double points)
{
    return std::llround(points * kEmuPerPoint);
}

double pointsOfEmu(long long emu)
{
    return double(emu) / kEmuPerPoint;
}

// Columns and rows start even, so a 400-point wide rectangle with 4 columns gives four widths of
// 100. Cells are held row by row.
TableData::TableData(int rowCount, int columnCount, const om::Rectangle& at)
    : rows(rowCount), columns(columnCount), at(at), widths(size_t(columnCount), at.width / columnCount),
      heights(size_t(rowCount), at.height / rowCount), cells(size_t(rowCount) * size_t(columnCount))
{
}

TextBody& TableData::cell(int row, int column)
{
    if (row < 1 || row > rows || column < 1 || column > columns) {
        throw om::AutomationError(QStringLiteral("The table has no cell %1, %2.").arg(row).arg(column));
    }
    // cell(2, 3) in a 4-column table is index 1 * 4 + 2 = 6.
    return cells[size_t(row - 1) * size_t(columns) + size_t(column - 1)];
}

void writeTableFrame(pugi::xml_node frame, const std::string& p, const std::string& a, unsigned id,
                     const QString& name, const om::Rectangle& at, const TableData& table,
                     const QString& styleId)
{
    pugi::xml_node nv = frame.append_child((p + "nvGraphicFramePr").c_str());
    pugi::xml_node cNvPr = nv.append_child((p + "cNvPr").c_str());
    cNvPr.append_attribute("id") = id;
    cNvPr.append_attribute("name") = name.toUtf8().constData();
    nv.append_child((p + "cNvGraphicFramePr").c_str())
        .append_child((a + "graphicFrameLocks").c_str())
        .append_attribute("noGrp") = "1";
    nv.append_child((p + "nvPr").c_str());

    // Summed from the same rounded values the gridCol and tr elements get, so the extent matches
    // the grid exactly.
    long long width = 0;
    long long height = 0;
    for (const double w : table.widths) {
        width += emuOfPoints(w);
    }
    for (const double h : table.heights) {
        height += emuOfPoints(h);
    }
    pugi::xml_node xfrm = frame.append_child((p + "xfrm").c_str());
    pugi::xml_node off = xfrm.append_child((a + "off").c_str());
    off.append_attribute("x") = emuOfPoints(at.left);
    off.append_attribute("y") = emuOfPoints(at.top);
    pugi::xml_node ext = xfrm.append_child((a + "ext").c_str());
    ext.append_attribute("cx") = width;
    ext.append_attribute("cy") = height;

    pugi::xml_node data =
        frame.append_child((a + "graphic").c_str()).append_child((a + "graphicData").c_str());
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/table";
    pugi::xml_node tbl = data.append_child((a + "tbl").c_str());
    pugi::xml_node tblPr = tbl.append_child((a + "tblPr").c_str());
    if (table.firstRow) {
        tblPr.append_attribute("firstRow") = "1";
    }
    // Row banding is requested whether or not there is a header row.
    tblPr.append_attribute("bandRow") = "1";
    const bool styled = !styleId.isEmpty();
    if (styled) {
        tblPr.append_child((a + "tableStyleId").c_str()).text().set(styleId.toUtf8().constData());
    }
    pugi::xml_node grid = tbl.append_child((a + "tblGrid").c_str());
    for (const double w : table.widths) {
        grid.append_child((a + "gridCol").c_str()).append_attribute("w") = emuOfPoints(w);
    }
    for (int row = 1; row <= table.rows; ++row) {
        pugi::xml_node tr = tbl.append_child((a + "tr").c_str());
        tr.append_attribute("h") = emuOfPoints(table.heights[size_t(row - 1)]);
        const bool header = table.firstRow && row == 1;
        for (int column = 1; column <= table.columns; ++column) {
            pugi::xml_node tc = tr.append_child((a + "tc").c_str());
            // The text body comes before tcPr, the order a cell's schema requires.
            writeCellText(tc, a, const_cast<TableData&>(table).cell(row, column), header, styled);
            pugi::xml_node tcPr = tc.append_child((a + "tcPr").c_str());
            if (!styled) {
                // Banded from the first body row on: tinted, plain, tinted...
                const int bodyRow = row - (table.firstRow ? 1 : 0);
                // With a header, row 2 is body row 1 and tinted and row 3 is plain; without one,
                // row 1 is already tinted.
                if (header) {
                    fillWith(tcPr, a, "accent1", false);
                } else {
                    fillWith(tcPr, a, bodyRow % 2 == 1 ? "accent1" : "bg1", bodyRow % 2 == 1);
                }
            }
        }
    }
}

} // namespace deckwright::pptx
