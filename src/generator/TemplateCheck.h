#pragma once

#include <QStringList>

namespace deckwright::om {
class Presentation;
}

namespace deckwright::TemplateCheck {

// The slides the generator fills: slide 1 and one slide per plan section.
constexpr int kSlidesNeeded = 17;

// What the generator would miss in an open template, one line per gap, in slide order, e.g.
// `slide 4: no shape named "Rectangle 18" (section Competition)`. The generator finds slide 1's
// shapes by position and the sections' by name, each with a text frame; everything else in a
// template is free. Empty when the template fits. Asks the object model exactly what a run asks.
QStringList gaps(om::Presentation& presentation);

} // namespace deckwright::TemplateCheck
