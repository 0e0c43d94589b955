#include "shell/ErrorReport.h"

#include "shell/MessageSeam.h"

namespace deckwright {

QString applicationErrorText(const QString& description, const QString& location, int line)
{
    // Two bare carriage returns, no line feed, are what separate the request from the rest; the
    // message box turns each of them into a line break, which leaves one empty line.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + kSupportAddress;
}

void ReportApplicationError(const QString& location, int line, const QString& description)
{
    Message message;
    message.text = applicationErrorText(description, location, line);
    message.title = QStringLiteral("Application Error");
    message.buttons = MessageButtons::Ok;
    message.icon = MessageIcon::Warning;
    showMessage(message);
}

} // namespace deckwright
