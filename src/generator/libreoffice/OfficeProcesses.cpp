#include "generator/libreoffice/OfficeProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <unistd.h>

namespace deckwright::libreoffice {
namespace {

// The office's own process; the soffice script and the splash starter only lead to it.
const QString kOfficeBinary = QStringLiteral("soffice.bin");
// What the kernel appends to a process's program path once the file was replaced on disk, as an
// upgrade of the office does while it runs.
const QByteArray kDeletedSuffix = QByteArrayLiteral(" (deleted)");

struct ProcessStatus
{
    bool readable = false;
    bool zombie = false;
    uid_t realUser = 0;
};

// The state and real user id from /proc/<pid>/status.
ProcessStatus statusOf(const QString& processFolder)
{
    ProcessStatus status;
    QFile file(processFolder + QStringLiteral("/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return status;
    }
    bool haveUser = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("State:")) {
            status.zombie = line.mid(6).trimmed().startsWith('Z');
        } else if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            status.realUser = uid_t(ids.value(0).toULong(&haveUser));
        }
    }
    status.readable = haveUser;
    return status;
}

bool runsProgram(const QString& processFolder, const QString& program)
{
    char target[PATH_MAX];
    const QByteArray link = QFile::encodeName(processFolder + QStringLiteral("/exe"));
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length > 0) {
        QByteArray path(target, int(length));
        if (path.endsWith(kDeletedSuffix)) {
            path.chop(kDeletedSuffix.size());
        }
        return QFile::decodeName(path) == program;
    }
    // The program path can be closed to us even for our own processes (a hardened kernel); the
    // process's name is then the best we have, and a needless question is the lesser harm.
    QFile name(processFolder + QStringLiteral("/comm"));
    return name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == kOfficeBinary.toLatin1();
}

} // namespace

bool officeProcessRunning(const QString& programFolder, uid_t user)
{
    const QString program = QFileInfo(QDir(programFolder).filePath(kOfficeBinary)).canonicalFilePath();
    if (program.isEmpty()) {
        return false; // no office is installed there, so none of it can run
    }
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        entry.toInt(&isProcess);
        if (!isProcess) {
            continue;
        }
        const QString folder = proc.filePath(entry);
        const ProcessStatus status = statusOf(folder);
        if (status.readable && !status.zombie && status.realUser == user && runsProgram(folder, program)) {
            return true;
        }
    }
    return false;
}

} // namespace deckwright::libreoffice
