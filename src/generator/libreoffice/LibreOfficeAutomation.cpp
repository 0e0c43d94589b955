#include "generator/libreoffice/LibreOfficeAutomation.h"

#include "generator/libreoffice/LibreOfficeApplication.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <unistd.h>
#include <utility>

namespace deckwright {

using libreoffice::LibreOfficeApplication;

namespace {

// How long to wait between attempts to reach an office that is still starting.
constexpr auto kRetryInterval = std::chrono::milliseconds(100);

} // namespace

LibreOfficeAutomation::LibreOfficeAutomation() : LibreOfficeAutomation(Options()) {}

LibreOfficeAutomation::LibreOfficeAutomation(Options options) : m_options(std::move(options)) {}

QString LibreOfficeAutomation::defaultPipeName()
{
    return QStringLiteral("deckwright_%1").arg(getuid());
}

QString LibreOfficeAutomation::programFolder() const
{
    return QFileInfo(m_options.officeProgram).absolutePath();
}

QStringList LibreOfficeAutomation::launchArguments() const
{
    QStringList arguments{QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_options.pipeName),
                          QStringLiteral("--norestore"), QStringLiteral("--nologo")};
    arguments += m_options.extraArguments;
    return arguments;
}

std::shared_ptr<om::Application> LibreOfficeAutomation::attach()
{
    return libreoffice::officeCall([&] {
        return std::make_shared<LibreOfficeApplication>(
            libreoffice::connectToOffice(m_options.pipeName, programFolder()));
    });
}

std::shared_ptr<om::Application> LibreOfficeAutomation::create()
{
    try {
        return attach();
    } catch (const om::AutomationError&) {
        // Nobody listens yet: start an office below.
    }
    if (!isInstalled()) {
        throw om::AutomationError(
            QStringLiteral("LibreOffice Impress cannot be started: %1 is missing or not executable.")
                .arg(m_options.officeProgram));
    }
    // Started detached, the office belongs to the user's session rather than to us: it outlives
    // this program, and no child is left behind to be reaped. An office the user already runs
    // receives the arguments through its own single-instance pipe and starts listening.
    if (!QProcess::startDetached(m_options.officeProgram, launchArguments(), QDir::homePath())) {
        throw om::AutomationError(
            QStringLiteral("LibreOffice Impress could not be started from %1.").arg(m_options.officeProgram));
    }
    const auto deadline = std::chrono::steady_clock::now() + m_options.connectTimeout;
    QString lastFailure;
    // The office accepts connections only once it has started up, which takes a second or so.
    for (;;) {
        try {
            return attach();
        } catch (const om::AutomationError& failure) {
            lastFailure = QString::fromUtf8(failure.what());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        QThread::msleep(kRetryInterval.count());
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_options.connectTimeout).count();
    throw om::AutomationError(
        QStringLiteral("LibreOffice Impress was started but did not accept a connection on the pipe \"%1\" "
                       "within %2 seconds (%3).")
            .arg(m_options.pipeName)
            .arg(seconds)
            .arg(lastFailure));
}

bool LibreOfficeAutomation::isInstalled() const
{
    const QFileInfo program(m_options.officeProgram);
    return program.isFile() && program.isExecutable();
}

QString LibreOfficeAutomation::displayName() const
{
    return QStringLiteral("LibreOffice Impress");
}

QString LibreOfficeAutomation::runningName() const
{
    // The product name from the office's own configuration, as Application::name() reads it.
    return QStringLiteral("LibreOffice");
}

} // namespace deckwright
