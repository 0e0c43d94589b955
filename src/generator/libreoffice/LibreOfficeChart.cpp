/*
 * Builds shapes on an Impress slide over UNO: charts embedded as chart objects and filled from a
 * table of categories by series, lines and ovals for a timeline, text boxes that fit their text,
 * and groups of shapes. Each public function has added() create the shape from the document
 * model's factory and put it on the page. It then sets the shape's size, place and look and calls
 * markModified. A chart's table is checked before the office is asked, filled while its
 * controllers are locked, and removed from the page when any step throws. Steps that set data
 * throw on failure, while most look-only steps swallow UNO errors and keep the office's defaults.
 */
#include "generator/libreoffice/LibreOfficeChart.h"

#include "generator/libreoffice/LibreOfficeTable.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/OfficeTheme.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/ChartDataCaption.hpp>
#include <com/sun/star/chart/ChartDataRowSource.hpp>
#include <com/sun/star/chart/ChartLegendPosition.hpp>
#include <com/sun/star/chart/ChartSymbolType.hpp>
#include <com/sun/star/chart/X3DDisplay.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XAxisYSupplier.hpp>
#include <com/sun/star/chart/XChartDataArray.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart/XDiagram.hpp>
#include <com/sun/star/chart2/AxisOrientation.hpp>
#include <com/sun/star/chart2/ScaleData.hpp>
#include <com/sun/star/chart2/XAxis.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XCoordinateSystem.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDiagram.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/LineStyle.hpp>
#include <com/sun/star/drawing/PointSequenceSequence.hpp>
#include <com/sun/star/drawing/TextFitToSizeType.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

namespace deckwright::libreoffice {

namespace uno = css::uno;

namespace {

// The class id of the office's chart object.
constexpr const char* kChartClassId = "12dcae26-281f-416f-a234-c3086127382e";
// The widths the .pptx writer gives the timeline's line and a marker's outline, in hundredths of
// a millimetre (2.25 pt and 1 pt).
constexpr sal_Int32 kTimelineLineWidth = 79;
constexpr sal_Int32 kMarkerOutlineWidth = 35;
// More than a slide could show; a bigger table is refused before the office is asked.
constexpr qsizetype kMostCategories = 1000;
constexpr qsizetype kMostSeries = 100;

// Creates the named service from the document model's factory and adds it to the page at once.
// UNO_QUERY_THROW makes a model without a factory, or a service that is no shape, throw instead of
// yielding an empty reference. Since the shape is on the page before any property is set, a caller
// that fails later has to take it off again, as addChartShape does.
uno::Reference<css::drawing::XShape>
added(OfficeDocument& document, const uno::Reference<css::drawing::XDrawPage>& page, const char* service)
{
    const uno::Reference<css::lang::XMultiServiceFactory> factory(document.model(), uno::UNO_QUERY_THROW);
    const uno::Reference<css::drawing::XShape> shape(
        factory->createInstance(rtl::OUString::createFromAscii(service)), uno::UNO_QUERY_THROW);
    page->add(shape);
    return shape;
}

// Takes the rectangle in points and hands the office hundredths of a millimetre through
// hundredthMillimetresOfPoints. The position is set before the size.
void place(const uno::Reference<css::drawing::XShape>& shape, const om::Rectangle& rectangle)
{
    shape->setPosition(css::awt::Point(hundredthMillimetresOfPoints(rectangle.left),
                                       hundredthMillimetresOfPoints(rectangle.top)));
    shape->setSize(css::awt::Size(hundredthMillimetresOfPoints(rectangle.width),
                                  hundredthMillimetresOfPoints(rectangle.height)));
}

// Needs at least one category and one series, at most kMostCategories and kMostSeries, and values
// holding one list per series, each with one number per category. For example, 3 categories and 2
// series need values of two lists of three numbers each. The message gives only the two counts,
// even when the lists are the part that is uneven.
void checkContent(const om::ChartContent& content)
{
    const qsizetype categories = content.categories.size();
    const qsizetype series = content.seriesNames.size();
    // A values list whose length differs from the series count fails here, before the per-series
    // lengths are looked at.
    bool even = content.values.size() == series;
    for (const QList<double>& values : content.values) {
        even = even && values.size() == categories;
    }
    if (categories < 1 || series < 1 || categories > kMostCategories || series > kMostSeries || !even) {
        throw om::AutomationError(QStringLiteral("A chart of %1 categories and %2 series cannot be made.")
                                      .arg(categories)
                                      .arg(series));
    }
}

// Bar and Column share the bar diagram, and fillChart tells them apart through "Vertical". Any
// value not named in the switch also ends up as a bar diagram.
const char* diagramService(om::ChartType type)
{
    switch (type) {
    case om::ChartType::Pie:
        return "com.sun.star.chart.PieDiagram";
    case om::ChartType::Line:
        return "com.sun.star.chart.LineDiagram";
    case om::ChartType::Bar:
    case om::ChartType::Column:
        break;
    }
    return "com.sun.star.chart.BarDiagram";
}

// The value axis reads as the table wrote its numbers. A format the office does not take leaves
// its own, which shows the same numbers.
void formatValueAxis(const uno::Reference<css::chart::XChartDocument>& chart,
                     const uno::Reference<css::chart::XDiagram>& diagram, const QString& format)
{
    // Non-throwing queries: a diagram without a Y axis or a chart without number formats skips the
    // step. "General" is skipped too, which leaves the axis on the format it takes from its
    // source.
    const uno::Reference<css::chart::XAxisYSupplier> axes(diagram, uno::UNO_QUERY);
    const uno::Reference<css::util::XNumberFormatsSupplier> supplier(chart, uno::UNO_QUERY);
    if (!axes.is() || !supplier.is() || format == QLatin1String("General")) {
        return;
    }
    try {
        const uno::Reference<css::util::XNumberFormats> formats = supplier->getNumberFormats();
        const css::lang::Locale english(rtl::OUString::createFromAscii("en"),
                                        rtl::OUString::createFromAscii("US"), rtl::OUString());
        // queryKey finds a format code that is already registered for en-US, and a negative key
        // means it is not. In that case addNew registers it. If addNew refuses the code, the catch
        // leaves the axis as it was.
        sal_Int32 key = formats->queryKey(toOUString(format), english, false);
        if (key < 0) {
            key = formats->addNew(toOUString(format), english);
        }
        const uno::Reference<css::beans::XPropertySet> axis(axes->getYAxis(), uno::UNO_QUERY_THROW);
        // The axis has to be unlinked from its source format, or its own NumberFormat would not be
        // the one shown.
        axis->setPropertyValue("LinkNumberFormatToSource", uno::Any(false));
        axis->setPropertyValue("NumberFormat", uno::Any(key));
    } catch (const uno::Exception&) {
    }
}

// A look the office does not take leaves its own: the data is what matters.
void lookOf(const uno::Reference<uno::XInterface>& object, const char* name, const uno::Any& value)
{
    // UNO_QUERY does not throw, so an empty object, such as a title the chart does not have, is
    // passed over silently.
    try {
        const uno::Reference<css::beans::XPropertySet> properties(object, uno::UNO_QUERY);
        if (properties.is()) {
            properties->setPropertyValue(rtl::OUString::createFromAscii(name), value);
        }
    } catch (const uno::Exception&) {
    }
}

// Slices from twelve o'clock clockwise, as the .pptx writer's pie and the presentation program's:
// the office's own pie runs the other way unless its angle axis (the second) is reversed.
void runClockwise(const uno::Reference<css::chart::XChartDocument>& chart)
{
    try {
        const uno::Reference<css::chart2::XChartDocument> document(chart, uno::UNO_QUERY_THROW);
        const uno::Reference<css::chart2::XCoordinateSystemContainer> systems(document->getFirstDiagram(),
                                                                              uno::UNO_QUERY_THROW);
        // Every coordinate system of the first diagram is reversed. getAxisByDimension(1, 0) is
        // the main axis of dimension 1, the angle axis of a pie's polar system. Its scale is read,
        // changed and written back whole.
        for (const uno::Reference<css::chart2::XCoordinateSystem>& system : systems->getCoordinateSystems()) {
            const uno::Reference<css::chart2::XAxis> angle = system->getAxisByDimension(1, 0);
            css::chart2::ScaleData scale = angle->getScaleData();
            scale.Orientation = css::chart2::AxisOrientation_REVERSE;
            angle->setScaleData(scale);
        }
    } catch (const uno::Exception&) {
    }
}

// As the .pptx writer draws a chart: a bold title, plain wall, the legend without a frame (below
// bars and lines, beside a pie) and type of a size a room can read.
void styleChart(const uno::Reference<css::chart::XChartDocument>& chart,
                const uno::Reference<css::chart::XDiagram>& diagram, om::ChartType type)
{
    constexpr float kTitleSize = 18.0f;
    constexpr float kTextSize = 12.0f;
    // Each step goes through lookOf, so a missing title, legend or axis only leaves that part in
    // the office's own style.
    lookOf(chart->getTitle(), "CharHeight", uno::Any(kTitleSize));
    lookOf(chart->getTitle(), "CharWeight", uno::Any(css::awt::FontWeight::BOLD));
    const uno::Reference<uno::XInterface> legend = chart->getLegend();
    lookOf(legend, "LineStyle", uno::Any(css::drawing::LineStyle_NONE));
    lookOf(legend, "FillStyle", uno::Any(css::drawing::FillStyle_NONE));
    lookOf(legend, "CharHeight", uno::Any(kTextSize));
    // The legend's Alignment takes a ChartLegendPosition: RIGHT for a pie, BOTTOM otherwise.
    lookOf(legend, "Alignment",
           uno::Any(type == om::ChartType::Pie ? css::chart::ChartLegendPosition_RIGHT
                                               : css::chart::ChartLegendPosition_BOTTOM));
    lookOf(chart->getArea(), "LineStyle", uno::Any(css::drawing::LineStyle_NONE));
    lookOf(chart->getArea(), "FillStyle", uno::Any(css::drawing::FillStyle_NONE));
    // Only a diagram that offers X3DDisplay has a wall to clear.
    const uno::Reference<css::chart::X3DDisplay> wall(diagram, uno::UNO_QUERY);
    if (wall.is()) {
        lookOf(wall->getWall(), "FillStyle", uno::Any(css::drawing::FillStyle_NONE));
        lookOf(wall->getWall(), "LineStyle", uno::Any(css::drawing::LineStyle_NONE));
    }
    const uno::Reference<css::chart::XAxisXSupplier> xAxis(diagram, uno::UNO_QUERY);
    if (xAxis.is()) {
        lookOf(xAxis->getXAxis(), "CharHeight", uno::Any(kTextSize));
    }
    const uno::Reference<css::chart::XAxisYSupplier> yAxis(diagram, uno::UNO_QUERY);
    if (yAxis.is()) {
        lookOf(yAxis->getYAxis(), "CharHeight", uno::Any(kTextSize));
    }
}

void fillChart(const uno::Reference<css::chart::XChartDocument>& chart, const om::ChartContent& content,
               const ThemeColours& theme)
{
    const uno::Reference<css::lang::XMultiServiceFactory> factory(chart, uno::UNO_QUERY_THROW);
    const uno::Reference<css::chart::XDiagram> diagram(
        factory->createInstance(rtl::OUString::createFromAscii(diagramService(content.type))),
        uno::UNO_QUERY_THROW);
    // The new diagram is put in place first, so the data and the diagram properties below apply to
    // the chosen chart type.
    chart->setDiagram(diagram);

    // addChartShape calls checkContent before this, so the counts are at most 1000 and 100 and
    // every at() below stays in range.
    const sal_Int32 categories = sal_Int32(content.categories.size());
    const sal_Int32 series = sal_Int32(content.seriesNames.size());
    // The office's data array has one row per category and one column per series, so the
    // per-series lists are transposed. For example, values {{1,2,3},{4,5,6}} for 2 series and 3
    // categories become the rows {1,4}, {2,5} and {3,6}.
    uno::Sequence<uno::Sequence<double>> rows(categories);
    uno::Sequence<rtl::OUString> rowNames(categories);
    for (sal_Int32 category = 0; category < categories; ++category) {
        uno::Sequence<double> row(series);
        for (sal_Int32 one = 0; one < series; ++one) {
            row.getArray()[one] = content.values.at(one).at(category);
        }
        rows.getArray()[category] = row;
        rowNames.getArray()[category] = toOUString(content.categories.at(category));
    }
    uno::Sequence<rtl::OUString> columnNames(series);
    for (sal_Int32 one = 0; one < series; ++one) {
        columnNames.getArray()[one] = toOUString(content.seriesNames.at(one));
    }
    const uno::Reference<css::chart::XChartDataArray> data(chart->getData(), uno::UNO_QUERY_THROW);
    data->setData(rows);
    data->setRowDescriptions(rowNames);
    data->setColumnDescriptions(columnNames);

    const uno::Reference<css::beans::XPropertySet> diagramProperties(diagram, uno::UNO_QUERY_THROW);
    // COLUMNS makes each column of the array, named by columnNames, one series, which matches how
    // the rows were built.
    diagramProperties->setPropertyValue("DataRowSource", uno::Any(css::chart::ChartDataRowSource_COLUMNS));
    if (content.type == om::ChartType::Bar || content.type == om::ChartType::Column) {
        // "Vertical" turns the category axis upright, so the bars run across.
        diagramProperties->setPropertyValue("Vertical", uno::Any(content.type == om::ChartType::Bar));
    }
    if (content.type == om::ChartType::Line) {
        diagramProperties->setPropertyValue("SymbolType", uno::Any(css::chart::ChartSymbolType::AUTO));
    }

    const uno::Reference<css::beans::XPropertySet> document(chart, uno::UNO_QUERY_THROW);
    document->setPropertyValue("HasLegend", uno::Any(true));
    // An empty title turns the main title off, so no empty title box takes up room above the plot.
    document->setPropertyValue("HasMainTitle", uno::Any(!content.title.isEmpty()));
    if (!content.title.isEmpty()) {
        const uno::Reference<css::beans::XPropertySet> title(chart->getTitle(), uno::UNO_QUERY_THROW);
        title->setPropertyValue("String", uno::Any(toOUString(content.title)));
    }

    // The slices are the data points of series 0, indexed by category, so the accent goes by
    // category index. This branch returns before formatValueAxis is reached.
    if (content.type == om::ChartType::Pie) {
        // Each slice its own accent, labelled with its share of the whole.
        for (sal_Int32 category = 0; category < categories; ++category) {
            const uno::Reference<css::beans::XPropertySet> slice(diagram->getDataPointProperties(category, 0),
                                                                 uno::UNO_QUERY_THROW);
            // The theme's accent numbered by category gives the slice its fill.
            slice->setPropertyValue("FillColor", uno::Any(theme.accent(int(category))));
        }
        const uno::Reference<css::beans::XPropertySet> only(diagram->getDataRowProperties(0),
                                                            uno::UNO_QUERY_THROW);
        // The percentage caption and its type size are set on series 0 as a whole, not slice by
        // slice.
        only->setPropertyValue("DataCaption", uno::Any(css::chart::ChartDataCaption::PERCENT));
        lookOf(only, "CharHeight", uno::Any(12.0f));
        runClockwise(chart);
        styleChart(chart, diagram, content.type);
        return;
    }
    // Outside a pie the colour goes by series index, so series 0 takes accent 0, series 1 takes
    // accent 1, and so on.
    for (sal_Int32 one = 0; one < series; ++one) {
        const uno::Reference<css::beans::XPropertySet> row(diagram->getDataRowProperties(one),
                                                           uno::UNO_QUERY_THROW);
        // The series' one colour: the bars' fill, the line and its markers.
        row->setPropertyValue("FillColor", uno::Any(theme.accent(int(one))));
        if (content.type == om::ChartType::Line) {
            row->setPropertyValue("LineColor", uno::Any(theme.accent(int(one))));
        }
    }
    // The axis is formatted only after the data and the diagram are set, so it works on the axis
    // of the diagram just made.
    formatValueAxis(chart, diagram, content.numberFormat);
    styleChart(chart, diagram, content.type);
}

} // namespace

// Refuses a bad table through checkContent before any shape exists, so a refused chart leaves the
// page untouched. Setting the CLSID turns the OLE2 shape into a chart, whose document is then read
// from "Model". The chart is filled with its controllers locked. The outer catch takes the shape
// off the page and rethrows, so markModified runs only when the chart is complete.
uno::Reference<css::drawing::XShape> addChartShape(OfficeDocument& document,
                                                   const uno::Reference<css::drawing::XDrawPage>& page,
                                                   const om::ChartContent& content,
                                                   const om::Rectangle& rectangle)
{
    checkContent(content);
    const uno::Reference<css::drawing::XShape> shape =
        added(document, page, "com.sun.star.drawing.OLE2Shape");
    try {
        const uno::Reference<css::beans::XPropertySet> properties(shape, uno::UNO_QUERY_THROW);
        // Before this class id is set the shape embeds nothing, so "Model" would hold no chart
        // document.
        properties->setPropertyValue("CLSID", uno::Any(rtl::OUString::createFromAscii(kChartClassId)));
        place(shape, rectangle);
        uno::Reference<css::chart::XChartDocument> chart;
        // The extraction leaves chart empty when the Any holds some other type, which is caught by
        // the check that follows.
        properties->getPropertyValue("Model") >>= chart;
        if (!chart.is()) {
            throw om::AutomationError(QStringLiteral("The office made no chart."));
        }
        const uno::Reference<css::frame::XModel> model(chart, uno::UNO_QUERY);
        if (model.is()) {
            // The lock is released on both the throwing path and the normal one, so a failed fill
            // does not leave the chart model locked.
            model->lockControllers();
        }
        try {
            fillChart(chart, content, themeColours(page));
        } catch (...) {
            if (model.is()) {
                model->unlockControllers();
            }
            throw;
        }
        if (model.is()) {
            model->unlockControllers();
        }
    } catch (...) {
        // A chart left half made would show an empty frame: it goes, and the caller shows the
        // table instead.
        page->remove(shape);
        throw;
    }
    document.markModified();
    return shape;
}

// The ends are given in points and converted like place() does. They form a single polyline of two
// points, drawn solid in accent 0 at kTimelineLineWidth.
uno::Reference<css::drawing::XShape> addLineShape(OfficeDocument& document,
                                                  const uno::Reference<css::drawing::XDrawPage>& page,
                                                  double beginX, double beginY, double endX, double endY)
{
    const uno::Reference<css::drawing::XShape> shape =
        added(document, page, "com.sun.star.drawing.LineShape");
    const uno::Reference<css::beans::XPropertySet> properties(shape, uno::UNO_QUERY_THROW);
    const css::awt::Point ends[] = {
        css::awt::Point(hundredthMillimetresOfPoints(beginX), hundredthMillimetresOfPoints(beginY)),
        css::awt::Point(hundredthMillimetresOfPoints(endX), hundredthMillimetresOfPoints(endY))};
    // One PointSequence of the two ends, wrapped as the only polygon of the PolyPolygon.
    const css::drawing::PointSequence line(ends, 2);
    const css::drawing::PointSequenceSequence points(&line, 1);
    properties->setPropertyValue("PolyPolygon", uno::Any(points));
    properties->setPropertyValue("LineStyle", uno::Any(css::drawing::LineStyle_SOLID));
    properties->setPropertyValue("LineColor", uno::Any(themeColours(page).accent(0)));
    properties->setPropertyValue("LineWidth", uno::Any(kTimelineLineWidth));
    document.markModified();
    return shape;
}

// A marker filled solid with accent 0 and outlined in the theme's light1 colour at
// kMarkerOutlineWidth. The shape is placed before its look is set.
uno::Reference<css::drawing::XShape> addOvalShape(OfficeDocument& document,
                                                  const uno::Reference<css::drawing::XDrawPage>& page,
                                                  const om::Rectangle& rectangle)
{
    const uno::Reference<css::drawing::XShape> shape =
        added(document, page, "com.sun.star.drawing.EllipseShape");
    place(shape, rectangle);
    const ThemeColours theme = themeColours(page);
    const uno::Reference<css::beans::XPropertySet> properties(shape, uno::UNO_QUERY_THROW);
    properties->setPropertyValue("FillStyle", uno::Any(css::drawing::FillStyle_SOLID));
    properties->setPropertyValue("FillColor", uno::Any(theme.accent(0)));
    properties->setPropertyValue("LineStyle", uno::Any(css::drawing::LineStyle_SOLID));
    properties->setPropertyValue("LineColor", uno::Any(theme.light1));
    properties->setPropertyValue("LineWidth", uno::Any(kMarkerOutlineWidth));
    document.markModified();
    return shape;
}

// The box keeps the rectangle's height, wraps its lines and autofits its text into the box. All
// four insets are zero, so the text can use the whole rectangle. It has no fill or outline, and
// its type takes the theme's dark1 colour.
uno::Reference<css::drawing::XShape> addTextboxShape(OfficeDocument& document,
                                                     const uno::Reference<css::drawing::XDrawPage>& page,
                                                     const om::Rectangle& rectangle)
{
    const uno::Reference<css::drawing::XShape> shape =
        added(document, page, "com.sun.star.drawing.TextShape");
    const uno::Reference<css::beans::XPropertySet> properties(shape, uno::UNO_QUERY_THROW);
    properties->setPropertyValue("TextAutoGrowHeight", uno::Any(false));
    properties->setPropertyValue("TextWordWrap", uno::Any(true));
    properties->setPropertyValue("TextFitToSize", uno::Any(css::drawing::TextFitToSizeType_AUTOFIT));
    for (const char* distance :
         {"TextLeftDistance", "TextRightDistance", "TextUpperDistance", "TextLowerDistance"}) {
        properties->setPropertyValue(rtl::OUString::createFromAscii(distance), uno::Any(sal_Int32(0)));
    }
    properties->setPropertyValue("FillStyle", uno::Any(css::drawing::FillStyle_NONE));
    properties->setPropertyValue("LineStyle", uno::Any(css::drawing::LineStyle_NONE));
    properties->setPropertyValue("CharColor", uno::Any(themeColours(page).dark1));
    place(shape, rectangle);
    document.markModified();
    return shape;
}

// Refuses an empty list, and any shape whose parent is not this page. Both checks run before the
// group shape is created, so a refused call adds nothing to the page.
uno::Reference<css::drawing::XShape>
groupShapes(OfficeDocument& document, const uno::Reference<css::drawing::XDrawPage>& page,
            const std::vector<uno::Reference<css::drawing::XShape>>& shapes)
{
    if (shapes.empty()) {
        throw om::AutomationError(QStringLiteral("A group needs shapes."));
    }
    for (const uno::Reference<css::drawing::XShape>& shape : shapes) {
        const uno::Reference<css::container::XChild> child(shape, uno::UNO_QUERY);
        // Comparing UNO references compares the objects' XInterface identity. That is why the page
        // is queried as XInterface before the comparison.
        if (!child.is() || child->getParent() != uno::Reference<uno::XInterface>(page, uno::UNO_QUERY)) {
            throw om::AutomationError(QStringLiteral("Only shapes of the same slide can be grouped."));
        }
    }
    // Adding a shape of the page to the group takes it off the page, so the shapes end up in the
    // group in the order given, on top of the slide where the group lies.
    const uno::Reference<css::drawing::XShape> group =
        added(document, page, "com.sun.star.drawing.GroupShape");
    // The group is already on the page when the members are added, and they are added in the order
    // given.
    const uno::Reference<css::drawing::XShapes> members(group, uno::UNO_QUERY_THROW);
    for (const uno::Reference<css::drawing::XShape>& shape : shapes) {
        members->add(shape);
    }
    document.markModified();
    return group;
}

} // namespace deckwright::libreoffice
