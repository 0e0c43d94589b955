#pragma once

#include "generator/ObjectModel.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace deckwright {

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
    };

    LibreOfficeAutomation();
    explicit LibreOfficeAutomation(Options options);

    std::shared_ptr<om::Application> create() override;
    std::shared_ptr<om::Application> attach() override;
    bool isInstalled() const override;
    QString displayName() const override;
    QString runningName() const override;

    const Options& options() const { return m_options; }

    // "deckwright_" and the user's numeric id: one office per user serves all their runs.
    static QString defaultPipeName();

private:
    // The arguments create() starts the office with.
    QStringList launchArguments() const;
    QString programFolder() const;

    Options m_options;
};

} // namespace deckwright
