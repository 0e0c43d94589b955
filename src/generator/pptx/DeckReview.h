#pragma once

#include <QString>
#include <vector>

namespace deckwright::pptx {

// Text the writer had to shrink below this share of its size (in percent) to fit its shape is
// too small to read from the back of a room; the shape wants less text or a second slide.
constexpr int kReadableFontScale = 60;

// One thing a reader of the deck would stumble on, with what to do about it.
struct DeckFinding
{
    int slide = 0; // from 1 in deck order; 0 for the template as a whole (masters, layouts, theme)
    QString what;
};

// What a written .pptx deck holds that would hinder its readers, read from the file alone (no
// office): text shrunk below kReadableFontScale, a slide whose title (a title placeholder, or a
// shape named "Title" or "Plan Title") is missing or empty, a picture with neither a description
// nor the decorative mark, a table without a header row, and a font the template asks for (in
// its theme, on its text or its bullets) that this machine would draw with a stand-in that is not
// metric-compatible. Slides in deck order, the template's findings first. Throws
// om::AutomationError when the file cannot be read as a presentation.
std::vector<DeckFinding> reviewDeck(const QString& deckFile);

} // namespace deckwright::pptx
