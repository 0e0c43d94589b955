#pragma once

#include <QString>

namespace deckwright {

// The program's own libraries (libdeckwright-NAME.so) lie in its folder, beside its real path,
// where its templates are: the window, the deck writer and the office bridge, each loaded only
// by a command that uses it, once, and kept until the program ends.
class PrivateLibrary
{
public:
    // Loads the library; why() says why not when it could not.
    explicit PrivateLibrary(const char* name);

    // The C function the library offers under `symbol`, or null (why() says why).
    void* function(const char* symbol);
    QString why() const { return m_why; }

    // The folder of the running program's real file, found without an application object.
    static QString programFolder();

private:
    void* m_handle = nullptr;
    QString m_path;
    QString m_why;
};

} // namespace deckwright
