#include "shell/PrivateLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace deckwright {

PrivateLibrary::PrivateLibrary(const char* name)
    : m_path(programFolder() + QStringLiteral("/libdeckwright-%1.so").arg(QLatin1String(name)))
{
    // Every symbol is bound now, as the program's own are: a library that does not fit this
    // program fails here, with a reason, rather than half-way through a command.
    m_handle = ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_why = QStringLiteral("%1 cannot be loaded: %2").arg(m_path, QString::fromLocal8Bit(::dlerror()));
    }
}

void* PrivateLibrary::function(const char* symbol)
{
    if (!m_handle) {
        return nullptr;
    }
    void* found = ::dlsym(m_handle, symbol);
    if (!found) {
        m_why = QStringLiteral("%1 does not offer %2").arg(m_path, QLatin1String(symbol));
    }
    return found;
}

QString PrivateLibrary::programFolder()
{
    // The link in /usr/bin is resolved, as it is when the program looks for its templates.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

} // namespace deckwright
