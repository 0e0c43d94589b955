#pragma once

#include "shell/MessageSeam.h"

class QTextStream;

namespace deckwright {

// Without a window, every message the run would show in a box goes to standard error, and a
// report of a failed step is counted so that no deck is written from a run that failed. Takes
// the message seam's place while it lives.
class StandardErrorMessages : public MessageSeam
{
public:
    explicit StandardErrorMessages(QTextStream& err);
    ~StandardErrorMessages() override;
    StandardErrorMessages(const StandardErrorMessages&) = delete;
    StandardErrorMessages& operator=(const StandardErrorMessages&) = delete;

    MessageAnswer show(const Message& message) override;
    int shown() const { return m_shown; }

private:
    QTextStream& m_err;
    MessageSeam* m_previous;
    int m_shown = 0;
};

} // namespace deckwright
