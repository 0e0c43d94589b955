/*
 * The handler only records the signal and prints a note; commands poll stopped() between steps. A
 * nesting count lets only the outermost StopOnSignals install and remove the handlers.
 * EndOfficeWhenStopped runs a thread that, once a stop is seen, kills the office process after the
 * grace period.
 */
#include "commandline/StopOnSignals.h"

#include <QTextStream>
#include <chrono>
#include <csignal>
#include <unistd.h>

namespace deckwright {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr auto kGrace = std::chrono::seconds(10);

// volatile sig_atomic_t, so the value the handler stores is seen by the polling code.
volatile std::sig_atomic_t stoppedBy = 0;
int nesting = 0;

void noteStop(int signalNumber)
{
    stoppedBy = signalNumber;
    static const char note[] = "Stopping...\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
}

} // namespace

StopOnSignals::StopOnSignals()
{
    // Within a command that already stops on signals (a check inside --use-template), the
    // outer one keeps its handlers and what it noted.
    if (nesting++ > 0) {
        return;
    }
    stoppedBy = 0;
    struct sigaction action = {};
    action.sa_handler = noteStop;
    // SA_RESETHAND restores the default action after the first signal, so a second signal ends the
    // program. SA_RESTART resumes system calls that the signal interrupted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

StopOnSignals::~StopOnSignals()
{
    if (--nesting > 0) {
        return;
    }
    for (const int signalNumber : kSignals) {
        ::signal(signalNumber, SIG_DFL);
    }
}

bool StopOnSignals::stopped()
{
    return stoppedBy != 0;
}

int StopOnSignals::report(QTextStream& err)
{
    err << "Interrupted: nothing was written.\n";
    err.flush();
    // For SIGINT, signal 2, this gives 130.
    return 128 + int(stoppedBy);
}

EndOfficeWhenStopped::EndOfficeWhenStopped(qint64 officeId) : m_thread([this, officeId] { watch(officeId); })
{
}

EndOfficeWhenStopped::~EndOfficeWhenStopped()
{
    m_done = true;
    m_thread.join();
}

void EndOfficeWhenStopped::watch(qint64 officeId)
{
    // max() marks that no stop has been seen yet, which keeps the grace test below false.
    auto since = std::chrono::steady_clock::time_point::max();
    while (!m_done) {
        if (StopOnSignals::stopped() && since == std::chrono::steady_clock::time_point::max()) {
            since = std::chrono::steady_clock::now();
        }
        // Polled every 100 ms, so the kill comes a little over 10 seconds after the stop is first
        // seen.
        if (std::chrono::steady_clock::now() - since > kGrace) {
            ::kill(pid_t(officeId), SIGKILL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace deckwright
