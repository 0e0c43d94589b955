#pragma once

#include "generator/libreoffice/OfficeRun.h"

#include <memory>

namespace deckwright {

// The headless office a command needs: from the office bridge when it is linked into this
// program, else from the office library, loaded the first time. An office whose library cannot
// be loaded fails to start, saying why, as an office that cannot be started does.
std::unique_ptr<OfficeRun> headlessOffice(const HeadlessOffice::Options& options);

} // namespace deckwright
