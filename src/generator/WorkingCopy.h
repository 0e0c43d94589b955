#pragma once

#include "shell/FileDescriptor.h"

#include <QProcessEnvironment>
#include <QString>
#include <stdexcept>

namespace deckwright::LessonPlan {

// A working copy that could not be made; what() says why in words a user can act on (UTF-8).
class WorkingCopyError : public std::runtime_error
{
public:
    explicit WorkingCopyError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// The template beside the program: "marketing_plan.pptx", or a legacy "marketing_plan.ppt" when
// only that one is there. When neither exists this is the .pptx path, which then fails to copy.
QString templatePath(const QString& programFolder);

// "marketing_plan_temp" with the template's extension, so the office picks the same filter.
QString workingCopyFileName(const QString& templatePath);

// TEMP when set and not empty, else the system's temporary folder.
QString temporaryFolder(const QProcessEnvironment& environment);

// The folder that receives the working copy, held open from its check to the copy, so the copy
// lands in the very folder that was checked. It is <temporary folder>/deckwright-<uid>, made
// (mode 0700) when missing. When that one cannot be used safely (someone else's, a link, no
// folder, open to others, in a temporary folder where others may rename entries, or reached
// through a link that is not the user's own in a folder nobody else may change) a fresh
// private folder takes its place, in $XDG_RUNTIME_DIR or the system's temporary folder, so a
// planted object never stops a run and is never touched. Nobody would find that fresh folder
// again, so it is removed, with the copy in it, when the object goes.
class WorkingFolder
{
public:
    // Throws WorkingCopyError only when no private folder can be made anywhere.
    explicit WorkingFolder(const QProcessEnvironment& environment);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& fileName) const;
    int descriptor() const { return m_fd.get(); }

private:
    bool tryOpen(const QString& path);

    QString m_path;
    FileDescriptor m_fd;
    bool m_fresh = false;
};

// Copies the template into folder under fileName, replacing what is there. The bytes go to a
// fresh file of our own in the same folder first and are renamed over the name only when
// complete, so a link or file planted there is replaced, never written through, and a failed
// copy leaves the earlier working copy as it was. Throws WorkingCopyError.
void replaceWithCopy(const QString& templatePath, const WorkingFolder& folder, const QString& fileName);

} // namespace deckwright::LessonPlan
