#include "shell/RunningCopy.h"

#include "shell/PrivatePaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright {
namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kActivated = QByteArrayLiteral("activated\n");

// A private folder can be made here, or is there already and safe to use. Unlike the store's
// folder, one found open to others is passed over rather than closed.
bool privateFolderReady(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return RunningCopy::isPrivateFolder(path);
}

// The peer of a connected local socket is this user.
bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0) {
        return false;
    }
    return credentials.uid == ::getuid();
}

// The same store reached by another spelling of its path (a link to ~/.config, "..", a trailing
// slash) must give the same name, so the path is resolved as far as it exists: on a first start
// the store and its folder are not there yet.
QString nameOfStore(const QString& storePath)
{
    QString existing = QDir::cleanPath(QFileInfo(storePath).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    const QString unique = QDir::cleanPath((resolved.isEmpty() ? existing : resolved) + rest);
    // A digest keeps the socket's path short: a socket address holds at most 107 bytes.
    return QStringLiteral("store-") +
           QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(unique), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16));
}

} // namespace

RunningCopy::RunningCopy(const QString& folder, const QString& storeLock, QObject* parent)
    : QObject(parent), m_folder(folder), m_storeLockPath(storeLock)
{
}

RunningCopy::~RunningCopy()
{
    if (m_server) {
        m_server->close();
    }
}

bool RunningCopy::isPrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    struct stat status
    {
    };
    // lstat: a link is never followed, whoever made it.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    return isPrivateEntry(status, S_IFDIR);
}

QString RunningCopy::defaultFolder(const QString& storePath)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        const QString folder = runtime + QStringLiteral("/deckwright");
        if (privateFolderReady(folder)) {
            const QString ofStore = folder + QLatin1Char('/') + nameOfStore(storePath);
            return privateFolderReady(ofStore) ? ofStore : QString();
        }
    }
    QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cacheHome)) {
        cacheHome = QDir::homePath() + QStringLiteral("/.cache");
    }
    const QString own = QDir::cleanPath(cacheHome + QStringLiteral("/deckwright/running"));
    try {
        // Refuses a folder on the way that someone else could swap, as for the store.
        makePrivateFolder(own);
    } catch (const UnsafePathError& error) {
        qWarning("%s", error.what());
        return {};
    }
    const QString ofStore = own + QLatin1Char('/') + nameOfStore(storePath);
    return privateFolderReady(ofStore) ? ofStore : QString();
}

QString RunningCopy::socketPath() const
{
    return m_folder + QStringLiteral("/window.socket");
}

QString RunningCopy::lockPath() const
{
    return m_folder + QStringLiteral("/window.lock");
}

QString RunningCopy::storeLockPath(const QString& storePath)
{
    return QFileInfo(storePath).absoluteDir().filePath(QStringLiteral("deckwright-window.lock"));
}

bool RunningCopy::isRunning(const QString& folder, const QString& storeLock)
{
    if (!isPrivateFolder(folder)) {
        return false;
    }
    RunningCopy probe(folder, storeLock);
    // A lock that can be taken is held by nobody; the probe lets it go again when it ends.
    return !probe.takeLock() && probe.m_lockFd.get() >= 0;
}

bool RunningCopy::takeLock()
{
    if (!lockFile(m_lockFd, lockPath())) {
        return false;
    }
    if (m_storeLockPath.isEmpty()) {
        return true;
    }
    // The store's folder is made here if need be, as the store itself would make it: private,
    // and reached through no link that someone else could change.
    QString storeLock;
    try {
        const QString folder = followOwnLinks(QFileInfo(m_storeLockPath).absolutePath());
        makePrivateFolder(folder);
        storeLock = QDir(folder).filePath(QFileInfo(m_storeLockPath).fileName());
    } catch (const UnsafePathError& error) {
        qWarning("%s", error.what());
    }
    if (!storeLock.isEmpty() && lockFile(m_storeLockFd, storeLock)) {
        return true;
    }
    if (m_storeLockFd.get() < 0) {
        // The store's folder cannot be made or is not safe to use, so the store cannot be opened
        // there either: the window shows its boxes locked until it can, and meanwhile the lock of
        // the runtime folder alone keeps a second window out.
        return true;
    }
    // Held by a copy that found another runtime folder: the folder's lock is given back.
    ::flock(m_lockFd.get(), LOCK_UN);
    return false;
}

bool RunningCopy::lockFile(FileDescriptor& fd, const QString& path)
{
    if (fd.get() < 0) {
        // Close-on-exec: an office started from here must not keep the lock after this copy ends.
        fd.reset(
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            return false;
        }
        struct stat status
        {
        };
        if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
            fd.reset();
            return false;
        }
    }
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

RunningCopy::Claim RunningCopy::claim()
{
    if (m_server) {
        return Claim::First;
    }
    if (!isPrivateFolder(m_folder)) {
        return Claim::Unchecked;
    }
    if (takeLock()) {
        // The lock alone keeps a second copy off the plan. Without the socket (a path too long
        // for one, a file system that has none) a second start cannot bring this window
        // forward and says so, but it still does not open a window of its own.
        if (!listen()) {
            qWarning("%s", qPrintable(QStringLiteral("Deckwright cannot listen on %1 (%2); a second start "
                                                     "cannot bring this window forward.")
                                          .arg(socketPath(), m_server->errorString())));
        }
        return Claim::First;
    }
    if (m_lockFd.get() < 0) {
        return Claim::Unchecked;
    }
    return handOver();
}

bool RunningCopy::listen()
{
    // The lock is ours, so whatever socket file is there was left by a copy that has ended.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopy::answerConnection);
    return m_server->listen(socketPath());
}

RunningCopy::Claim RunningCopy::handOver() const
{
    // The copy holding the lock may still be on its way to listening: try again for a while.
    const QDeadlineTimer deadline(m_answerTimeout);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            if (!peerIsThisUser(socket)) {
                return Claim::NoAnswer;
            }
            socket.write(kActivate);
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            }
            return socket.readLine() == kActivated ? Claim::HandedOver : Claim::NoAnswer;
        }
        QThread::msleep(50);
    }
    return Claim::NoAnswer;
}

void RunningCopy::answerConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == kActivate && peerIsThisUser(*socket)) {
                emit activationRequested();
                socket->write(kActivated);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace deckwright
