#pragma once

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

// The per-user folder inside the temporary folder that holds the working copy, created (mode
// 0700) when missing. Throws WorkingCopyError when the path is a link, not a folder, owned by
// someone else or open to others: the copy must never land where someone else can swap it.
QString privateFolder(const QString& temporaryFolder);

// Copies the template to destination, replacing what is there. The bytes go to a fresh file of
// our own in the same folder first and are renamed over destination only when complete, so a
// link or file planted at destination is replaced, never written through, and a failed copy
// leaves the earlier working copy as it was. Throws WorkingCopyError.
void replaceWithCopy(const QString& templatePath, const QString& destination);

} // namespace deckwright::LessonPlan
