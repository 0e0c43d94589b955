#include "generator/WorkingCopy.h"

#include "shell/FileDescriptor.h"
#include "shell/FileReplacement.h"
#include "shell/PrivatePaths.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace deckwright::LessonPlan {
namespace {

const QString kTemplateBaseName = QStringLiteral("marketing_plan");
const QString kWorkingCopyBaseName = QStringLiteral("marketing_plan_temp");

} // namespace

QString templatePath(const QString& programFolder)
{
    const QDir folder(programFolder);
    const QString current = folder.filePath(kTemplateBaseName + QStringLiteral(".pptx"));
    const QString legacy = folder.filePath(kTemplateBaseName + QStringLiteral(".ppt"));
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy)) {
        return legacy;
    }
    return current;
}

QString workingCopyFileName(const QString& templatePath)
{
    return kWorkingCopyBaseName + QLatin1Char('.') + QFileInfo(templatePath).suffix();
}

QString temporaryFolder(const QProcessEnvironment& environment)
{
    const QString temp = environment.value(QStringLiteral("TEMP"));
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

namespace {

// The folder with the links on its way followed, when each is the user's own or root's in a
// folder nobody else may change; empty otherwise.
QString resolvedOrEmpty(const QString& folder)
{
    try {
        return followOwnLinks(folder);
    } catch (const UnsafePathError&) {
        return {};
    }
}

} // namespace

WorkingFolder::WorkingFolder(const QProcessEnvironment& environment)
{
    // A link on the way is followed only when it is the user's or root's and nobody else may
    // replace it; one someone else planted (TEMP=/tmp/x, with /tmp/x theirs) could be turned
    // to another folder between this check and the office's open.
    const QString temporary = resolvedOrEmpty(temporaryFolder(environment));
    const QString usual =
        QDir(temporary).filePath(QStringLiteral("deckwright-%1").arg(static_cast<qulonglong>(::geteuid())));
    // A temporary folder where others may rename entries would let them swap our folder
    // between this check and the office's open, so it is not used at all.
    if (!temporary.isEmpty() && ancestorProblem(usual).isEmpty()) {
        // A temporary folder that is missing or closed to us is the user's to mend, and said so;
        // only what someone else may have put in our way is stepped around.
        if (::mkdir(QFile::encodeName(usual).constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            throw WorkingCopyError(
                QStringLiteral("The folder for the working copy, %1, could not be created: %2.")
                    .arg(usual, systemError(error)));
        }
        if (tryOpen(usual)) {
            return;
        }
    }
    QStringList places;
    if (const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR")); !runtime.isEmpty()) {
        places << runtime;
    }
    places << QDir::tempPath() << QStringLiteral("/tmp");
    for (const QString& place : places) {
        const QString resolved = resolvedOrEmpty(place);
        const QString pattern = QDir(resolved).filePath(
            QStringLiteral("deckwright-%1-XXXXXX").arg(static_cast<qulonglong>(::geteuid())));
        if (resolved.isEmpty() || !ancestorProblem(pattern).isEmpty()) {
            continue;
        }
        QByteArray name = QFile::encodeName(pattern);
        if (::mkdtemp(name.data()) && tryOpen(QFile::decodeName(name))) {
            m_fresh = true;
            return;
        }
    }
    throw WorkingCopyError(QStringLiteral("No private folder for the working copy could be made in %1.")
                               .arg(places.join(QStringLiteral(", "))));
}

WorkingFolder::~WorkingFolder()
{
    // Only ours is in it: the folder was made private by us a moment ago, where nobody else may
    // rename or replace entries, so nothing there can lead elsewhere.
    if (m_fresh) {
        QDir(m_path).removeRecursively();
    }
}

bool WorkingFolder::tryOpen(const QString& path)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !isPrivateEntry(status, S_IFDIR)) {
        return false;
    }
    m_fd.reset(fd.release());
    m_path = path;
    return true;
}

QString WorkingFolder::filePath(const QString& fileName) const
{
    return QDir(m_path).filePath(fileName);
}

void replaceWithCopy(const QString& templatePath, const WorkingFolder& folder, const QString& fileName)
{
    const QString destination = folder.filePath(fileName);

    // Without blocking, and a plain file only: a pipe would hold the run forever, and a device
    // such as /dev/zero would fill the folder without end.
    FileDescriptor source(
        ::open(QFile::encodeName(templatePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0) {
        const int error = errno;
        throw WorkingCopyError(
            QStringLiteral("The template %1 could not be read: %2.").arg(templatePath, systemError(error)));
    }
    struct stat status = {};
    if (::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw WorkingCopyError(
            QStringLiteral("The template %1 is not a plain file but a pipe, a device or a folder.")
                .arg(templatePath));
    }

    // Whatever stands under the name, a link included, is swapped out whole and nothing behind
    // it is touched; a failed copy leaves the earlier working copy as it was.
    FileReplacement part(folder.descriptor(), folder.path(), fileName,
                         {FileReplacement::AtLink::ReplaceName, FileReplacement::Mode::Private});
    if (part.failed()) {
        throw WorkingCopyError(QStringLiteral("The working copy could not be created in %1: %2.")
                                   .arg(folder.path(), part.error()));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            throw WorkingCopyError(QStringLiteral("The template %1 could not be read: %2.")
                                       .arg(templatePath, systemError(error)));
        }
        if (!part.write(QByteArrayView(buffer, got))) {
            throw WorkingCopyError(QStringLiteral("The working copy %1 could not be written: %2.")
                                       .arg(destination, part.error()));
        }
    }
    if (!part.commit()) {
        throw WorkingCopyError(QStringLiteral("The working copy %1 could not be put in place: %2.")
                                   .arg(destination, part.error()));
    }
}

} // namespace deckwright::LessonPlan
