#pragma once

#include "shell/UrlLauncher.h"

namespace deckwright {

// Hands the address to the desktop, which opens it in the user's chosen browser.
class DesktopUrlLauncher : public UrlLauncher
{
public:
    void open(const QString& url) override;
};

} // namespace deckwright
