/*
 * Installs a SIGPIPE handler that does nothing, with SA_RESTART so system calls it interrupts are
 * resumed.
 */
#include "shell/ClosedOutput.h"

#include <csignal>

namespace deckwright {
namespace {

void noteClosedOutput(int) {}

} // namespace

void keepGoingWhenOutputCloses()
{
    struct sigaction action = {};
    action.sa_handler = noteClosedOutput;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace deckwright
