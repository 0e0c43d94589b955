#pragma once

#include "generator/ObjectModel.h"
#include "generator/pptx/TextBody.h"

#include <QString>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace deckwright::pptx {

// A table added to a slide, as the object model fills it: widths and least heights in points,
// whether the first row is the header, and each cell's text, row by row.
struct TableData
{
    TableData(int rowCount, int columnCount, const om::Rectangle& at);

    int rows;
    int columns;
    // Where the table's top left corner lies; its size is the sum of its columns and rows.
    om::Rectangle at;
    std::vector<double> widths;
    std::vector<double> heights;
    bool firstRow = false;
    std::vector<TextBody> cells;

    // Row and column from 1; throws om::AutomationError outside the table.
    TextBody& cell(int row, int column);
};

// The shape tree's new <p:graphicFrame> for a table: its id and name, its place, and the table
// itself. With a style id the template's table style colours it; without one its header row
// takes the theme's first accent colour and bold type, and its body rows are banded in a tint of
// it, all in the theme's body font. `p` and `a` are the prefixes the slide uses for
// PresentationML and DrawingML.
void writeTableFrame(pugi::xml_node frame, const std::string& p, const std::string& a, unsigned id,
                     const QString& name, const om::Rectangle& at, const TableData& table,
                     const QString& styleId);

// EMU, the unit of Office Open XML lengths, from points and back.
long long emuOfPoints(double points);
double pointsOfEmu(long long emu);

} // namespace deckwright::pptx
