#pragma once

#include <QString>
#include <chrono>
#include <stdexcept>

namespace deckwright::libreoffice {

// Where the office puts the socket of a named pipe: /tmp, with the user's id in the name.
QString officePipePath(const QString& pipeName);

// What stands at a pipe's path, judged without connecting to anything.
enum class PipeOwner {
    Nobody,     // nothing there: nobody listens, and an office of ours may take the name
    User,       // a socket of this user's that no one else may connect to
    SomeoneElse // anything else: another user's, no socket, a link, or open to others
};
PipeOwner pipeOwner(const QString& pipeName);

// The pipe could not be used; `nobodyListens` tells a pipe nobody serves (yet) from one that
// must not be used at all. what() says why (UTF-8).
class PipeError : public std::runtime_error
{
public:
    PipeError(const QString& description, bool nobodyListens)
        : std::runtime_error(description.toStdString()), m_nobodyListens(nobodyListens)
    {
    }
    bool nobodyListens() const { return m_nobodyListens; }

private:
    bool m_nobodyListens;
};

// A socket connected to an office of this user's on the pipe: the path is this user's socket
// closed to others, and the process that listens on it runs as this user (the kernel's word
// on the very connection returned, so nothing can be swapped in between). Gives up at the
// deadline when the listener's queue stays full. Returns the descriptor; throws PipeError.
int connectToOwnPipe(const QString& pipeName, std::chrono::steady_clock::time_point deadline);

// The pipe name this user's office takes when the usual one belongs to someone else is one
// nobody can guess, remembered in a 0600 file in a private folder, so that later runs find the
// same office. rememberedPipeName gives it, or empty when none is remembered (or the file is not
// safely ours); newPrivatePipeName makes a new one and remembers it when it can (a name that
// cannot be remembered still serves this run).
QString rememberedPipeName(const QString& file);
QString newPrivatePipeName(const QString& file);

} // namespace deckwright::libreoffice
