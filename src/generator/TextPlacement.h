#pragma once

#include "generator/ObjectModel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace deckwright::LessonPlan {

// Writes a statement's lines into a shape's text: selects the shape's slide, empties the text
// and writes each line as a paragraph of its own. A sub-point line (its first character other
// than a space is "-") gets no bullet, a leading TAB and 22-point type; every other line is a
// point with a plain bullet and 24-point type. Ends with a half-second pause. A failing step is
// reported to the user and the rest still runs; the caller never sees a failure.
void updateText(const QStringList& lines, const std::shared_ptr<om::TextRange>& textRange);
// The same with both type sizes multiplied by scale (1 gives exactly the call above): a section
// with tables shrinks its points together with its tables.
void updateText(const QStringList& lines, const std::shared_ptr<om::TextRange>& textRange, float scale);

// The type sizes of points and sub-points at full scale.
constexpr float kPointFontSize = 24.0f;
constexpr float kSubPointFontSize = 22.0f;

// Whether a line is a sub-point: with spaces (and no other blanks) trimmed, it begins with "-".
bool isSubPointLine(const QString& line);

// Replaces the line kind decision inside updateText; tests use it to make that decision fail.
// nullptr restores isSubPointLine. It stays a global hook because the decision reads only the
// line, so no fake office can make it fail, and updateText keeps the one signature its callers use.
using LineKindTest = std::function<bool(const QString& line)>;
void setLineKindTest(LineKindTest test);

} // namespace deckwright::LessonPlan
