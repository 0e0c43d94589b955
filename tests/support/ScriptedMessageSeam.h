#pragma once

#include "shell/MessageSeam.h"

#include <QList>

namespace deckwright {

// A message seam for tests: records every message and answers from a queue of answers given
// in advance. When the queue is empty it answers with the box's first button (Ok or Yes).
// While alive it is the installed seam; it restores the default when destroyed.
class ScriptedMessageSeam : public MessageSeam
{
public:
    ScriptedMessageSeam();
    ~ScriptedMessageSeam() override;
    ScriptedMessageSeam(const ScriptedMessageSeam&) = delete;
    ScriptedMessageSeam& operator=(const ScriptedMessageSeam&) = delete;

    void queueAnswer(MessageAnswer answer);
    MessageAnswer show(const Message& message) override;

    const QList<Message>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    QList<Message> m_shown;
    QList<MessageAnswer> m_answers;
};

} // namespace deckwright
