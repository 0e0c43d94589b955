#pragma once

#include <QString>
#include <QStringList>

namespace deckwright::LessonPlan {

// Cuts a statement into its lines at every CR LF. Empty pieces stay: a statement that ends in
// CR LF gives an empty last line, and "" gives one empty line.
QStringList statementLines(const QString& statement);

} // namespace deckwright::LessonPlan
