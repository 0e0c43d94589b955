#pragma once

#include <QString>
#include <sys/types.h>

namespace deckwright::libreoffice {

// Whether a process of the office installed in `programFolder` runs with the real user id `user`,
// found by reading /proc only: nothing is connected to, started or signalled. An office started
// the ordinary way does not listen on our pipe, yet our launch of the same installation would
// hand the run to it through its single-instance pipe.
bool officeProcessRunning(const QString& programFolder, uid_t user);

} // namespace deckwright::libreoffice
