#pragma once

#include <QString>
#include <cstring>

namespace deckwright {

// The system's own words for an errno value, for messages a user reads.
inline QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace deckwright
