#pragma once

#include "generator/ObjectModel.h"
#include "generator/libreoffice/OfficeTheme.h"

#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/table/XTable.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <memory>

namespace deckwright::libreoffice {

class OfficeDocument;

// The office's table shape seen as the presentation program's table: its model's rows and
// columns, sizes in points, the first row's style as the header mark.
class LibreOfficeTable : public om::Table
{
public:
    LibreOfficeTable(std::shared_ptr<OfficeDocument> document,
                     css::uno::Reference<css::drawing::XShape> shape, std::shared_ptr<om::Slide> slide);

    int rowCount() override;
    int columnCount() override;
    void setColumnWidth(int column, double points) override;
    void setRowHeight(int row, double points) override;
    void setFirstRow(bool header) override;
    std::shared_ptr<om::Cell> cell(int row, int column) override;

private:
    // The fill of a row (from 1): the header's, or a body row's of the banding.
    sal_Int32 fillOf(int row) const;

    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::drawing::XShape> m_shape;
    css::uno::Reference<css::table::XTable> m_model;
    std::shared_ptr<om::Slide> m_slide;
    ThemeColours m_theme;
    bool m_header = false;
};

// A table shape on the page with the rows and columns asked for.
css::uno::Reference<css::drawing::XShape>
addTableShape(OfficeDocument& document, const css::uno::Reference<css::drawing::XShapes>& page, int rows,
              int columns, const om::Rectangle& rectangle);

// Points from the office's hundredths of a millimetre, and back.
double pointsOfHundredthMillimetres(sal_Int32 length);
sal_Int32 hundredthMillimetresOfPoints(double points);

} // namespace deckwright::libreoffice
