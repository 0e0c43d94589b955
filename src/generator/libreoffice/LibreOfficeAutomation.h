#pragma once

#include "generator/ObjectModel.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace deckwright {

namespace libreoffice {
struct OpenedWindow;
}

// Reaches LibreOffice Impress over the office's named pipe. create() starts an office when
// nobody listens on the pipe; the office it starts is detached and outlives this program, as a
// user's office would. attach() only connects.
class LibreOfficeAutomation : public om::Automation
{
public:
    struct Options
    {
        QString pipeName = defaultPipeName();
        QString officeProgram = QStringLiteral("/usr/lib/libreoffice/program/soffice");
        // Added to the office's command line when create() starts one, for instance
        // -env:UserInstallation=file:///... for a profile of its own, or --headless.
        QStringList extraArguments;
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(60)};
        // How long an office that took the connection may take to answer it. A listener that
        // never answers is reported after this time instead of holding the window for good.
        std::chrono::milliseconds answerTimeout{std::chrono::seconds(10)};
        // Where the private pipe name is remembered that replaces pipeName when someone else
        // holds that one; the caller says where (the window's is beside the settings store).
        // Empty for an office that is only ever reached on pipeName, such as one the caller
        // started on a name that nobody else can take.
        QString privatePipeFile;
        // Where an office that create() starts writes its own messages, which would otherwise
        // land in the terminal the program was started from. Made private before the office
        // writes to it; when it cannot be, the messages are dropped.
        QString logFile = defaultLogFile();
    };

    LibreOfficeAutomation();
    explicit LibreOfficeAutomation(Options options);

    std::shared_ptr<om::Application> create() override;
    std::shared_ptr<om::Application> attach() override;
    bool isInstalled() const override;
    // Any office process of this installation under the user's real id, found under /proc.
    bool isRunningForUser() const override;
    QString displayName() const override;
    QString runningName() const override;
    bool startedByLastCreate() const override { return m_startedByLastCreate; }

    const Options& options() const { return m_options; }

    // "deckwright_" and the user's numeric id: one office per user serves all their runs.
    static QString defaultPipeName();
    // The office log beside the export's office profile: ~/.cache/deckwright/office.log.
    static QString defaultLogFile();

    // The pipe this user's office is reached on now: pipeName, unless another user holds that
    // path (or this user's private pipe already serves an office); then the private one.
    // Always pipeName when there is no privatePipeFile.
    QString pipeInUse() const;

private:
    // Starts the office on pipeName, with a umask that closes its pipes and files to others.
    void launch(const QString& pipeName) const;
    // The arguments create() starts the office with on pipeName.
    QStringList launchArguments(const QString& pipeName) const;
    QString programFolder() const;

    Options m_options;
    // Shared by the application objects handed out while any of them lives, that is, by the
    // objects of one run; a later run starts with none.
    std::weak_ptr<libreoffice::OpenedWindow> m_openedWindow;
    bool m_startedByLastCreate = false;
};

} // namespace deckwright
