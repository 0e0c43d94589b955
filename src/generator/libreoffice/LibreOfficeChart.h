#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/uno/Reference.hxx>

namespace deckwright::libreoffice {

class OfficeDocument;

// The office's own chart object on the page, its data table filled with the content (a row per
// category, a column per series) and drawn as the content's type, in the theme's accents: what
// the office itself makes for Insert > Chart, so a user edits it and its data as any other.
css::uno::Reference<css::drawing::XShape>
addChartShape(OfficeDocument& document, const css::uno::Reference<css::drawing::XDrawPage>& page,
              const om::ChartContent& content, const om::Rectangle& rectangle);

// The timeline's pieces as plain drawing shapes, in the theme's colours, as the .pptx writer draws
// them: a line, a filled ellipse with a light outline, a text box without fill or outline whose
// text wraps at its width and shrinks when it overflows.
css::uno::Reference<css::drawing::XShape>
addLineShape(OfficeDocument& document, const css::uno::Reference<css::drawing::XDrawPage>& page,
             double beginX, double beginY, double endX, double endY);
css::uno::Reference<css::drawing::XShape>
addOvalShape(OfficeDocument& document, const css::uno::Reference<css::drawing::XDrawPage>& page,
             const om::Rectangle& rectangle);
css::uno::Reference<css::drawing::XShape>
addTextboxShape(OfficeDocument& document, const css::uno::Reference<css::drawing::XDrawPage>& page,
                const om::Rectangle& rectangle);

// One group shape on the page holding the shapes, which must all lie on that page.
css::uno::Reference<css::drawing::XShape>
groupShapes(OfficeDocument& document, const css::uno::Reference<css::drawing::XDrawPage>& page,
            const std::vector<css::uno::Reference<css::drawing::XShape>>& shapes);

} // namespace deckwright::libreoffice
