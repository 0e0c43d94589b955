#pragma once

#include <QtGlobal>
#include <atomic>
#include <thread>

class QTextStream;

namespace deckwright {

// Ctrl+C, a polite kill or a closed terminal stops a command between two steps: the handler only
// notes the signal, and the command then ends its office properly (so that the office removes
// its own sockets and temporary files) and removes everything of its own. A second signal ends
// the program at once. The handlers are in place while the object lives; one made while another
// lives changes nothing.
class StopOnSignals
{
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    static bool stopped();
    // Says that nothing was written and returns what a shell expects of a program ended by a
    // signal: 128 and the signal's number.
    static int report(QTextStream& err);
};

// A stop that comes while the office is inside one long call (saving thousands of paragraphs
// takes it many minutes) would wait for that call to end. After a grace period the office, our
// own child, is ended by its process id: the call then fails, and the command cleans up as usual,
// removing what the office could not.
class EndOfficeWhenStopped
{
public:
    explicit EndOfficeWhenStopped(qint64 officeId);
    // Ended before the office is waited for, so that its process id is never used once reaped.
    ~EndOfficeWhenStopped();
    EndOfficeWhenStopped(const EndOfficeWhenStopped&) = delete;
    EndOfficeWhenStopped& operator=(const EndOfficeWhenStopped&) = delete;

private:
    void watch(qint64 officeId);

    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace deckwright
