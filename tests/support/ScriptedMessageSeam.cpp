/*
 * Test seam that installs itself while alive and records each message. It answers from a first-in,
 * first-out queue, falling back to Yes for Yes/No boxes and Ok for any other box.
 */
#include "support/ScriptedMessageSeam.h"

namespace deckwright {

ScriptedMessageSeam::ScriptedMessageSeam()
{
    setMessageSeam(this);
}

ScriptedMessageSeam::~ScriptedMessageSeam()
{
    setMessageSeam(nullptr);
}

void ScriptedMessageSeam::queueAnswer(MessageAnswer answer)
{
    m_answers.append(answer);
}

MessageAnswer ScriptedMessageSeam::show(const Message& message)
{
    m_shown.append(message);
    if (!m_answers.isEmpty()) {
        return m_answers.takeFirst();
    }
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

} // namespace deckwright
