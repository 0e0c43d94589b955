#pragma once

// Reading back the messages a ScriptedMessageSeam recorded, in the error report's own format.

#include "support/ScriptedMessageSeam.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

namespace deckwright::test {

// The step numbers that the shown reports of `location` cite, in order; -1 for any other message,
// a box with another title than the error report's included.
inline QList<int> reportedLines(const ScriptedMessageSeam& seam, const QString& location)
{
    const QRegularExpression cited(QStringLiteral("\r\n") + QRegularExpression::escape(location) +
                                   QStringLiteral("at line (\\d+)\r\r"));
    QList<int> lines;
    for (const Message& message : seam.shown()) {
        const QRegularExpressionMatch match = cited.match(message.text);
        const bool isReport = match.hasMatch() && message.title == QLatin1String("Application Error");
        lines << (isReport ? match.captured(1).toInt() : -1);
    }
    return lines;
}

// Every message shown, for failure output.
inline QByteArray shownTexts(const ScriptedMessageSeam& seam)
{
    QStringList texts;
    for (const Message& message : seam.shown()) {
        texts << message.text;
    }
    return texts.join(QStringLiteral("\n---\n")).toUtf8();
}

} // namespace deckwright::test
