/*
 * Routes every message box through one installed seam; the default is a silent seam that shows
 * nothing.
 */
#include "shell/MessageSeam.h"

namespace deckwright {
namespace {

class SilentMessageSeam : public MessageSeam
{
public:
    MessageAnswer show(const Message& message) override
    {
        // Yes for a yes/no box and Ok otherwise, so callers asking for confirmation go ahead.
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

SilentMessageSeam silentSeam;
MessageSeam* installedSeam = &silentSeam;

} // namespace

MessageSeam& messageSeam()
{
    return *installedSeam;
}

void setMessageSeam(MessageSeam* seam)
{
    installedSeam = seam ? seam : &silentSeam;
}

MessageAnswer showMessage(const Message& message)
{
    return installedSeam->show(message);
}

} // namespace deckwright
