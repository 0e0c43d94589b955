#include "generator/libreoffice/OfficePipe.h"

#include "shell/FileDescriptor.h"
#include "shell/FileReplacement.h"
#include "shell/PrivatePaths.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace deckwright::libreoffice {
namespace {

QString privateNamePrefix()
{
    return QStringLiteral("deckwright_%1_").arg(::getuid());
}

} // namespace

QString rememberedPipeName(const QString& file)
{
    FileDescriptor fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !isPrivateEntry(status, S_IFREG)) {
        return {};
    }
    char buffer[128] = {};
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer - 1);
    const QString name = QString::fromLatin1(buffer, got > 0 ? int(got) : 0).trimmed();
    static const QRegularExpression wellFormed(QStringLiteral("^deckwright_\\d+_[0-9a-f]{32}$"));
    return name.startsWith(privateNamePrefix()) && wellFormed.match(name).hasMatch() ? name : QString();
}

namespace {

void remember(const QString& file, const QString& name)
{
    // As for the store beside it: a link on the way is followed only when it is the user's own
    // and nobody else could replace it.
    QString folder;
    try {
        folder = followOwnLinks(QFileInfo(file).absolutePath());
        makePrivateFolder(folder);
    } catch (const UnsafePathError&) {
        return;
    }
    // Nothing is said when this fails: the name is then only not remembered.
    FileReplacement::replace(QDir(folder).filePath(QFileInfo(file).fileName()), name.toLatin1() + '\n',
                             {FileReplacement::AtLink::ReplaceName, FileReplacement::Mode::Private});
}

} // namespace

QString officePipePath(const QString& pipeName)
{
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(pipeName);
}

PipeOwner pipeOwner(const QString& pipeName)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(officePipePath(pipeName)).constData(), &status) != 0) {
        return errno == ENOENT ? PipeOwner::Nobody : PipeOwner::SomeoneElse;
    }
    // Connecting to a socket takes write permission on it, so one that others cannot write is
    // closed to them.
    if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid() || writableByOthers(status)) {
        return PipeOwner::SomeoneElse;
    }
    return PipeOwner::User;
}

int connectToOwnPipe(const QString& pipeName, std::chrono::steady_clock::time_point deadline)
{
    const QString path = officePipePath(pipeName);
    // The socket's folder must keep others from swapping the socket once it has been checked.
    if (const QString problem = ancestorProblem(path); !problem.isEmpty()) {
        throw PipeError(QStringLiteral("The office's pipe %1 is not used: %2.").arg(path, problem), false);
    }
    switch (pipeOwner(pipeName)) {
    case PipeOwner::Nobody:
        throw PipeError(QStringLiteral("Nobody listens on the pipe \"%1\".").arg(pipeName), true);
    case PipeOwner::SomeoneElse:
        throw PipeError(QStringLiteral("The pipe %1 is not a socket of yours closed to other users, so "
                                       "Deckwright does not connect to it.")
                            .arg(path),
                        false);
    case PipeOwner::User:
        break;
    }

    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (fd.get() < 0 || size_t(encoded.size()) >= sizeof address.sun_path) {
        throw PipeError(QStringLiteral("The pipe %1 cannot be reached.").arg(path), false);
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // A listener whose queue is full makes a non-blocking connect fail at once; keep trying
    // until the deadline rather than waiting on it for good.
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if ((error == EAGAIN || error == EINPROGRESS) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // A socket left by an office that ended refuses; the next office of ours replaces it.
        throw PipeError(
            QStringLiteral("Nobody answers on the pipe \"%1\": %2.").arg(pipeName, systemError(error)),
            error == ECONNREFUSED || error == ENOENT);
    }
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        throw PipeError(QStringLiteral("The process listening on the pipe %1 is not yours, so Deckwright "
                                       "sends it nothing.")
                            .arg(path),
                        false);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

QString newPrivatePipeName(const QString& file)
{
    QString secret;
    for (int i = 0; i < 4; ++i) {
        secret += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    }
    const QString name = privateNamePrefix() + secret;
    remember(file, name);
    return name;
}

} // namespace deckwright::libreoffice
