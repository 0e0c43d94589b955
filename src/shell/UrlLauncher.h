#pragma once

#include <QString>

namespace deckwright {

// Opens a web address in the user's browser. The program never waits for the browser and
// never looks at the outcome, so there is nothing to return.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    virtual void open(const QString& url) = 0;
};

} // namespace deckwright
