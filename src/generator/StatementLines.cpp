#include "generator/StatementLines.h"

namespace deckwright::LessonPlan {

QStringList statementLines(const QString& statement)
{
    // Only the exact pair ends a line; a lone CR or LF stays inside its line.
    return statement.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
}

} // namespace deckwright::LessonPlan
