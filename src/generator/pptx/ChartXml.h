#pragma once

#include "generator/ObjectModel.h"

#include <QByteArray>
#include <QString>

namespace deckwright::pptx {

// The chart part (<c:chartSpace>) of a chart: its type, title, legend, series coloured by the
// theme's accents in turn (a pie's slices each), a pie's share of the whole as data labels, and
// the values cached beside the cell references of its embedded workbook, whose relationship id
// is `workbookRelationship`. Categories are column A of "Sheet1" from row 2, series the columns
// from B, their names in row 1.
QByteArray chartPart(const om::ChartContent& content, const QString& workbookRelationship);

// The workbook a chart's data travels in, so that a presentation program can edit the data: the
// same cells the chart part refers to, written with libxlsxwriter in a private folder of its own
// (removed when done). Throws om::AutomationError when it cannot be written.
QByteArray chartWorkbook(const om::ChartContent& content);

// The cell reference of a spreadsheet column, from 0: A, B, ..., Z, AA, ...
QString columnName(int column);

} // namespace deckwright::pptx
