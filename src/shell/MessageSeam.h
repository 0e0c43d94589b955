#pragma once

#include <QString>

namespace deckwright {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Warning, Critical };
enum class MessageAnswer { Ok, Yes, No };

// Everything a modal message box shows.
struct Message
{
    QString text;
    QString title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;

    bool operator==(const Message&) const = default;
};

// The one way the program asks the user something in a modal box. Production installs a seam
// that shows a real box; tests install one that answers from a script, so nothing ever blocks.
class MessageSeam
{
public:
    virtual ~MessageSeam() = default;
    virtual MessageAnswer show(const Message& message) = 0;
};

// The seam every message goes through. setMessageSeam does not take ownership; passing nullptr
// restores the default, which answers every box with its first button without showing anything.
MessageSeam& messageSeam();
void setMessageSeam(MessageSeam* seam);

// Shows a message through the installed seam.
MessageAnswer showMessage(const Message& message);

} // namespace deckwright
