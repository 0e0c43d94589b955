#pragma once

#include "shell/MessageSeam.h"

namespace deckwright {

// Shows messages as real modal QMessageBox windows.
class MessageBoxSeam : public MessageSeam
{
public:
    MessageAnswer show(const Message& message) override;
};

} // namespace deckwright
