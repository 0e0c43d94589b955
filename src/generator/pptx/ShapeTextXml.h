#pragma once

#include "generator/pptx/TextBody.h"

#include <QString>
#include <pugixml.hpp>
#include <string>

namespace deckwright::pptx {

// A shape's text as its <p:txBody> holds it: paragraphs, their text and run sizes, and whether
// a bullet character is set on them.
QList<Paragraph> readParagraphs(const pugi::xml_node& txBody);

// The shape's <p:txBody> written anew with `body` as its text, as one XML element. New text
// takes the look of the template's first paragraph (colour, font, spacing, indents); a
// paragraph given a bullet carries its character explicitly, one whose bullet was turned off
// says so, and a run carries the size it was given. When the body asks for text to be shrunk
// on overflow, the shrink is computed for the new text (see TextFit.h).
std::string writeTextBody(const pugi::xml_node& shape, const pugi::xml_node& txBody, const TextBody& body);

// Text as a DrawingML text run can hold it: a vertical tab (a line break typed in a word
// processor) as the escape the office writes, "_x000B_"; the other control characters that
// XML 1.0 forbids, and U+FFFE, U+FFFF and lone surrogates, left out; and a literal "_xHHHH_"
// protected (an X in capitals too) so that a reader does not take it for such an escape.
QString runText(const QString& text);

} // namespace deckwright::pptx
