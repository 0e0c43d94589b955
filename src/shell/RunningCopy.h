#pragma once

#include "shell/FileDescriptor.h"

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;

namespace deckwright {

// One copy of Deckwright per store: two windows on the same plan would each write their own text
// over the other's at every keystroke. Two stores (another XDG_CONFIG_HOME) are two plans, and
// each may have a window of its own.
//
// The copy that holds a plan keeps an exclusive lock on a file in a private folder of the user,
// one for each store, and listens on a local socket beside it. The lock, not
// the socket file, says whether a copy runs: the kernel drops it when the process ends, however
// it ends, so a socket file left behind by a killed copy never keeps a new one from starting.
class RunningCopy : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        // This process is now the one copy.
        First,
        // Another copy runs and was asked to bring its window forward.
        HandedOver,
        // Another copy holds the plan but could not be reached.
        NoAnswer,
        // No private folder could be found or made, so nothing can be checked. The plan is not
        // claimed: a caller must not touch it, or two copies could write over each other.
        Unchecked,
    };

    // folder: where the lock and the socket live, defaultFolder() of the store; it must be
    // private to this user. storeLock, when given (storeLockPath() of the store), is a second
    // lock that every copy of the store takes whatever its environment says, so a start that
    // found another folder still finds the copy that holds the plan.
    explicit RunningCopy(const QString& folder, const QString& storeLock = {}, QObject* parent = nullptr);
    ~RunningCopy() override;
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // Becomes the one copy of this store, or asks the copy that already is to show its window.
    // A process that changes the plan without a window may claim too; while it holds the claim,
    // a window start is told that the plan is busy.
    Claim claim();

    // Whether a copy holds the plan of the store whose folder this is at this moment.
    static bool isRunning(const QString& folder, const QString& storeLock = {});

    // The lock beside the store itself, in the store's own private folder: the one place every
    // copy of the store finds, whatever $XDG_RUNTIME_DIR or $XDG_CACHE_HOME say.
    static QString storeLockPath(const QString& storePath);
    QString storeLock() const { return m_storeLockPath; }

    // The folder of the store at storePath: "store-<digest of its resolved path>" in
    // "$XDG_RUNTIME_DIR/deckwright" when that folder is the user's own and closed to others, else
    // in "deckwright/running" of $XDG_CACHE_HOME (~/.cache when unset), made private the way the
    // store's folder is; all are made 0700 when missing. Never a shared temporary folder: a name
    // there can be taken by someone else first, and a start that went elsewhere because of it
    // would not find the copy it must defer to. Empty when none can be trusted.
    static QString defaultFolder(const QString& storePath);
    // The folder candidate's checks alone, without making anything.
    static bool isPrivateFolder(const QString& path);

    QString socketPath() const;
    QString lockPath() const;

    // How long a second start waits for the first copy to listen and to answer.
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeout = timeout; }

signals:
    // Another start asked this copy to show its window.
    void activationRequested();

private:
    // Takes the folder's lock and the store's; false when either is held elsewhere (m_lockFd
    // then stays open) or cannot be opened (m_lockFd closed).
    bool takeLock();
    static bool lockFile(FileDescriptor& fd, const QString& path);
    bool listen();
    Claim handOver() const;
    void answerConnection();

    QString m_folder;
    QString m_storeLockPath;
    FileDescriptor m_lockFd;
    FileDescriptor m_storeLockFd;
    QLocalServer* m_server = nullptr;
    std::chrono::milliseconds m_answerTimeout{5000};
};

} // namespace deckwright
