/*
 * Installs itself as the message seam for its lifetime and puts the previous seam back when it
 * ends. Each message goes to err as its title and text.
 */
#include "commandline/StandardErrorMessages.h"

#include <QTextStream>

namespace deckwright {

StandardErrorMessages::StandardErrorMessages(QTextStream& err) : m_err(err), m_previous(&messageSeam())
{
    setMessageSeam(this);
}

StandardErrorMessages::~StandardErrorMessages()
{
    setMessageSeam(m_previous);
}

MessageAnswer StandardErrorMessages::show(const Message& message)
{
    QString text = message.text;
    // "\r\n" is replaced first, otherwise each one would become two newlines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_err << message.title << ": " << text << '\n';
    m_err.flush();
    ++m_shown;
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

} // namespace deckwright
