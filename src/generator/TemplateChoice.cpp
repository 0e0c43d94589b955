#include "generator/TemplateChoice.h"

#include "generator/WorkingCopy.h"
#include "shell/FileDescriptor.h"
#include "shell/FileReplacement.h"
#include "shell/PrivatePaths.h"
#include "shell/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright::TemplateChoice {
namespace {

const QString kDefault = QStringLiteral("default");
const QString kLight = QStringLiteral("light");
const QString kChoiceFile = QStringLiteral("chosen-template");
const QString kCopyBaseName = QStringLiteral("template");
const QStringList kExtensions = {QStringLiteral("pptx"), QStringLiteral("potx"), QStringLiteral("odp"),
                                 QStringLiteral("otp")};

// The choice file is short; anything longer is not ours.
constexpr qint64 kChoiceLimit = 8192;

QString chooseAgain()
{
    return QStringLiteral("Choose it again with \"deckwright --use-template FILE\", or go back to "
                          "Deckwright's own template with \"deckwright --use-template default\".");
}

// The user's data folder, opened, when it is a folder of this user's, closed to others, not a
// link, and in no folder that another user could change; otherwise no descriptor and `why` says
// what is wrong. Every removal and every read of the choice goes through this descriptor, so a
// link planted in place of the folder is never followed.
int openUserFolder(const QString& folder, QString* why)
{
    if (const QString problem = ancestorProblem(folder); !problem.isEmpty()) {
        *why = QStringLiteral("%1 is not safe from other users: %2").arg(folder, problem);
        return -1;
    }
    FileDescriptor fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (fd.get() < 0) {
        const int error = errno;
        *why = error == ELOOP || error == ENOTDIR
                   ? QStringLiteral("%1 is not a folder but a link or a file").arg(folder)
                   : QStringLiteral("%1 cannot be opened: %2").arg(folder, systemError(error));
        return -1;
    }
    if (::fstat(fd.get(), &status) != 0 || !isPrivateEntry(status, S_IFDIR)) {
        *why = QStringLiteral("%1 is not a folder of yours that only you can open").arg(folder);
        return -1;
    }
    return fd.release();
}

// The choice file's lines, when it is a plain file of this user's, closed to others, and not a
// link; an empty list and the reason otherwise (none when there simply is no choice).
QStringList readChoice(int folderFd, const QString& folder, QString* why)
{
    const QString path = QDir(folder).filePath(kChoiceFile);
    FileDescriptor fd(::openat(folderFd, QFile::encodeName(kChoiceFile).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (fd.get() < 0) {
        if (errno != ENOENT) {
            *why = QStringLiteral("%1 is a link or cannot be read").arg(path);
        }
        return {};
    }
    if (::fstat(fd.get(), &status) != 0 || !isPrivateEntry(status, S_IFREG)) {
        *why = QStringLiteral("%1 is not a plain file of yours that only you can read and change (mode %2)")
                   .arg(path)
                   .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return {};
    }
    if (status.st_size > kChoiceLimit) {
        *why = QStringLiteral("%1 is too long to be a choice").arg(path);
        return {};
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return {};
    }
    return QString::fromUtf8(file.read(kChoiceLimit)).split(QLatin1Char('\n'));
}

// Writes bytes to name in folder through a fresh private file renamed over it, so the name holds
// either the old content or the new, and a link planted there is replaced, never written through.
void replaceFile(const QString& folder, const QString& name,
                 const std::function<bool(FileReplacement&)>& write)
{
    FileReplacement part(QDir(folder).filePath(name),
                         {FileReplacement::AtLink::ReplaceName, FileReplacement::Mode::Private});
    if (!write(part) || !part.commit()) {
        throw TemplateChoiceError(
            QStringLiteral("%1 could not be written: %2.").arg(QDir(folder).filePath(name), part.error()));
    }
}

void writeChoice(const QString& folder, const QString& value, const QString& origin)
{
    replaceFile(folder, kChoiceFile, [&](FileReplacement& file) {
        return file.write((value + QLatin1Char('\n') + origin + QLatin1Char('\n')).toUtf8());
    });
}

// Copies of earlier choices, all but keep, removed from the folder the descriptor holds.
void removeCopies(int folderFd, const QString& keep)
{
    for (const QString& extension : kExtensions) {
        const QString name = kCopyBaseName + QLatin1Char('.') + extension;
        if (name != keep) {
            ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0);
        }
    }
}

// The user's folder made private if need be, and opened into folderFd through a checked
// descriptor.
QString privateUserFolder(const QProcessEnvironment& environment, FileDescriptor& fd)
{
    const QString folder = userFolder(environment);
    try {
        makePrivateFolder(folder);
    } catch (const UnsafePathError& error) {
        throw TemplateChoiceError(QString::fromUtf8(error.what()));
    }
    QString why;
    fd.reset(openUserFolder(folder, &why));
    if (fd.get() < 0) {
        throw TemplateChoiceError(QStringLiteral("Nothing was changed: %1.").arg(why));
    }
    // Parts of a copy or choice that an earlier run left when it was killed half-way. The
    // folder is the user's alone, so whatever carries these names is ours.
    const QStringList parts = QDir(folder).entryList(
        {QStringLiteral(".%1.*").arg(kChoiceFile), QStringLiteral(".%1.*").arg(kCopyBaseName)},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& part : parts) {
        ::unlinkat(fd.get(), QFile::encodeName(part).constData(), 0);
    }
    return folder;
}

} // namespace

QStringList shippedNames()
{
    return {kDefault, kLight};
}

QString shippedPath(const QString& programFolder, const QString& name)
{
    if (name == kDefault) {
        return LessonPlan::templatePath(programFolder);
    }
    if (name == kLight) {
        return QDir(programFolder).filePath(QStringLiteral("marketing_plan_light.pptx"));
    }
    return QString();
}

bool isTemplateFileName(const QString& fileName)
{
    return kExtensions.contains(QFileInfo(fileName).suffix().toLower());
}

QString userFolder(const QProcessEnvironment& environment)
{
    QString data = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative value is to be ignored, as the desktop's base-directory rules say.
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty()) {
            home = QDir::homePath();
        }
        data = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    return QDir(data).filePath(QStringLiteral("deckwright"));
}

QString Template::fileToCopy() const
{
    if (source != Source::UsersCopy) {
        return path;
    }
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        throw TemplateChoiceError(
            QStringLiteral(
                "Your template %1 could not be read: its copy %2, made with --use-template, %3. %4")
                .arg(name, path,
                     error == ENOENT ? QStringLiteral("is missing")
                                     : QStringLiteral("gives: ") + systemError(error),
                     chooseAgain()));
    }
    if (!isPrivateEntry(status, S_IFREG)) {
        throw TemplateChoiceError(QStringLiteral("Your template %1 is not used: its copy %2 is no longer a "
                                                 "plain file of yours that only you can change. %3")
                                      .arg(name, path, chooseAgain()));
    }
    return path;
}

Template current(const QString& programFolder, const QProcessEnvironment& environment)
{
    const QString folder = userFolder(environment);
    const QString own = LessonPlan::templatePath(programFolder);
    struct stat status = {};
    // A user who never chose has no folder, and nothing is ignored.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 && errno == ENOENT) {
        return {own, Template::Source::Program, own, {}};
    }
    QString why;
    const FileDescriptor folderFd(openUserFolder(folder, &why));
    const QStringList choice = folderFd.get() < 0 ? QStringList() : readChoice(folderFd.get(), folder, &why);
    const QString value = choice.value(0);
    if (value != kDefault && shippedNames().contains(value)) {
        return {shippedPath(programFolder, value), Template::Source::Shipped, value, {}};
    }
    if (value.startsWith(kCopyBaseName + QLatin1Char('.')) && isTemplateFileName(value) &&
        !value.contains(QLatin1Char('/'))) {
        const QString copy = QDir(folder).filePath(value);
        const QString origin = choice.value(1);
        return {copy, Template::Source::UsersCopy, origin.isEmpty() ? copy : origin, {}};
    }
    Template program{own, Template::Source::Program, own, {}};
    if (!why.isEmpty()) {
        program.ignoredChoice =
            QStringLiteral("Your choice of template is not used, since %1; Deckwright's own template is "
                           "used instead. %2")
                .arg(why, chooseAgain());
    }
    return program;
}

Template forThisRunOnly(const QString& file)
{
    return {file, Template::Source::ThisRunOnly, file, {}};
}

QString useCopyOf(const QString& file, const QProcessEnvironment& environment,
                  const std::function<bool(const QString& copy)>& accept)
{
    FileDescriptor folderFd;
    const QString folder = privateUserFolder(environment, folderFd);
    const QString name = kCopyBaseName + QLatin1Char('.') + QFileInfo(file).suffix().toLower();
    // Read once, through one descriptor: a pipe or a device is refused at once instead of
    // blocking or filling the folder.
    FileDescriptor sourceFd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (sourceFd.get() < 0 || ::fstat(sourceFd.get(), &status) != 0) {
        throw TemplateChoiceError(QStringLiteral("%1 could not be read: %2.").arg(file, systemError(errno)));
    }
    if (!S_ISREG(status.st_mode)) {
        throw TemplateChoiceError(
            QStringLiteral("%1 is not a plain file but a pipe, a device or a folder; nothing changed.")
                .arg(file));
    }
    QFile source;
    if (!source.open(sourceFd.get(), QIODevice::ReadOnly)) {
        throw TemplateChoiceError(
            QStringLiteral("%1 could not be read: %2.").arg(file, source.errorString()));
    }
    // The copy is first made under a name of its own in the private folder, with the extension
    // last so whoever checks it reads it as what it is; what is checked there, and perhaps
    // rewritten, is what is installed, whatever happens to the user's file meanwhile.
    QTemporaryFile staged(
        QDir(folder).filePath(QStringLiteral(".%1.XXXXXX.%2").arg(kCopyBaseName, QFileInfo(name).suffix())));
    if (!staged.open()) {
        throw TemplateChoiceError(QStringLiteral("%1 could not be written: %2.")
                                      .arg(QDir(folder).filePath(name), staged.errorString()));
    }
    for (;;) {
        const QByteArray chunk = source.read(64 * 1024);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw TemplateChoiceError(
                QStringLiteral("%1 could not be read: %2.").arg(file, source.errorString()));
        }
        if (chunk.isEmpty()) {
            break;
        }
        if (staged.write(chunk) != chunk.size()) {
            throw TemplateChoiceError(QStringLiteral("%1 could not be written: %2.")
                                          .arg(QDir(folder).filePath(name), staged.errorString()));
        }
    }
    staged.close();
    if (accept && !accept(staged.fileName())) {
        return QString();
    }
    FileDescriptor checkedFd(::openat(folderFd.get(),
                                      QFile::encodeName(QFileInfo(staged.fileName()).fileName()).constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    QFile checked;
    if (checkedFd.get() < 0 || !checked.open(checkedFd.get(), QIODevice::ReadOnly)) {
        throw TemplateChoiceError(
            QStringLiteral("%1 could not be read back: %2.").arg(staged.fileName(), systemError(errno)));
    }
    replaceFile(folder, name, [&](FileReplacement& copy) {
        for (;;) {
            const QByteArray chunk = checked.read(64 * 1024);
            if (chunk.isEmpty()) {
                return checked.error() == QFileDevice::NoError;
            }
            if (!copy.write(chunk)) {
                return false;
            }
        }
    });
    writeChoice(folder, name, QFileInfo(file).absoluteFilePath());
    removeCopies(folderFd.get(), name);
    return QDir(folder).filePath(name);
}

void useShipped(const QString& name, const QProcessEnvironment& environment)
{
    if (!shippedNames().contains(name)) {
        throw TemplateChoiceError(
            QStringLiteral("No template named \"%1\" comes with Deckwright; there are %2.")
                .arg(name, shippedNames().join(QStringLiteral(" and "))));
    }
    if (name == kDefault) {
        const QString folder = userFolder(environment);
        struct stat status = {};
        // Nothing chosen, nothing to undo: a user who never chose leaves no folder behind.
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 && errno == ENOENT) {
            return;
        }
        QString why;
        const FileDescriptor folderFd(openUserFolder(folder, &why));
        if (folderFd.get() < 0) {
            throw TemplateChoiceError(QStringLiteral("Nothing was removed: %1.").arg(why));
        }
        if (::unlinkat(folderFd.get(), QFile::encodeName(kChoiceFile).constData(), 0) != 0 &&
            errno != ENOENT) {
            throw TemplateChoiceError(
                QStringLiteral("The choice in %1 could not be removed: %2.").arg(folder, systemError(errno)));
        }
        removeCopies(folderFd.get(), QString());
        return;
    }
    FileDescriptor folderFd;
    const QString folder = privateUserFolder(environment, folderFd);
    writeChoice(folder, name, QString());
    removeCopies(folderFd.get(), QString());
}

} // namespace deckwright::TemplateChoice
