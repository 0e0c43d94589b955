#pragma once

#include <QString>

namespace deckwright {

// Conversions between a statement as it is stored (lines joined by CR LF) and the text of a
// multi-line editor, whose document separates paragraphs with U+2029.
namespace StatementText {

// The text to give the editor's setPlainText: every CR LF, and every CR or LF standing alone,
// becomes one "\n", since each of them is a line break to whoever wrote it.
QString toEditorText(const QString& stored);

// The statement to store for the editor document's raw text: every paragraph separator (U+2029),
// line separator (U+2028) or "\n" becomes CR LF. Nothing else is touched.
QString fromEditorText(const QString& raw);

} // namespace StatementText
} // namespace deckwright
