#include "generator/libreoffice/LibreOfficeAutomation.h"

#include "generator/libreoffice/LibreOfficeApplication.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/OfficePipe.h"
#include "generator/libreoffice/OfficeProcesses.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace deckwright {

using libreoffice::LibreOfficeApplication;

namespace {

// How long to wait between attempts to reach an office that is still starting.
constexpr auto kRetryInterval = std::chrono::milliseconds(100);
constexpr auto kEventSlice = std::chrono::milliseconds(10);

// Lets the window handle its events while waiting, as a pause in the run does, so that an
// office that takes its time never leaves a frozen window.
void keepWindowAlive()
{
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(kEventSlice.count()));
    }
}

void waitResponsively(std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        keepWindowAlive();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kEventSlice, end - now));
    }
}

// Reaching the office runs on a thread of its own while the window stays alive.
css::uno::Reference<css::uno::XComponentContext>
reachOffice(const QString& pipeName, const QString& programFolder, std::chrono::milliseconds answerTimeout)
{
    auto reached = std::async(std::launch::async, [=] {
        return libreoffice::connectToOffice(pipeName, programFolder, answerTimeout);
    });
    while (reached.wait_for(kEventSlice) != std::future_status::ready) {
        keepWindowAlive();
    }
    return reached.get();
}

// Nobody listens on the pipe yet, so create() may start an office there.
class NobodyListens : public om::AutomationError
{
public:
    using om::AutomationError::AutomationError;
};

} // namespace

LibreOfficeAutomation::LibreOfficeAutomation() : LibreOfficeAutomation(Options()) {}

LibreOfficeAutomation::LibreOfficeAutomation(Options options) : m_options(std::move(options)) {}

QString LibreOfficeAutomation::defaultPipeName()
{
    return QStringLiteral("deckwright_%1").arg(getuid());
}

QString LibreOfficeAutomation::defaultLogFile()
{
    QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cacheHome.isEmpty() || !QDir::isAbsolutePath(cacheHome)) {
        cacheHome = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cacheHome + QStringLiteral("/deckwright/office.log");
}

QString LibreOfficeAutomation::programFolder() const
{
    return QFileInfo(m_options.officeProgram).absolutePath();
}

QStringList LibreOfficeAutomation::launchArguments(const QString& pipeName) const
{
    // --nodefault: no Start Center first; the first window the user sees is the presentation
    // (measured: without it the Start Center shows 0.7 s after the start, seconds before the
    // presentation replaces it).
    QStringList arguments{QStringLiteral("--accept=pipe,name=%1;urp;").arg(pipeName),
                          QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                          QStringLiteral("--nodefault")};
    arguments += m_options.extraArguments;
    return arguments;
}

QString LibreOfficeAutomation::pipeInUse() const
{
    using libreoffice::PipeOwner;
    if (m_options.privatePipeFile.isEmpty()) {
        return m_options.pipeName;
    }
    // Any user can make the usual pipe's path in /tmp while our office is not running; once
    // someone else has, this user's office moves to a private name for good.
    const QString remembered = libreoffice::rememberedPipeName(m_options.privatePipeFile);
    if (!remembered.isEmpty() && libreoffice::pipeOwner(remembered) == PipeOwner::User) {
        return remembered;
    }
    if (libreoffice::pipeOwner(m_options.pipeName) != PipeOwner::SomeoneElse) {
        return m_options.pipeName;
    }
    if (!remembered.isEmpty() && libreoffice::pipeOwner(remembered) == PipeOwner::Nobody) {
        return remembered;
    }
    return libreoffice::newPrivatePipeName(m_options.privatePipeFile);
}

std::shared_ptr<om::Application> LibreOfficeAutomation::attach()
{
    std::shared_ptr<libreoffice::OpenedWindow> openedWindow = m_openedWindow.lock();
    if (!openedWindow) {
        openedWindow = std::make_shared<libreoffice::OpenedWindow>();
    }
    auto application = libreoffice::officeCall([&] {
        css::uno::Reference<css::uno::XComponentContext> context;
        try {
            context = reachOffice(pipeInUse(), programFolder(), m_options.answerTimeout);
        } catch (const css::connection::NoConnectException& failure) {
            throw NobodyListens(libreoffice::toQString(failure.Message));
        }
        return std::make_shared<LibreOfficeApplication>(context, openedWindow);
    });
    m_openedWindow = openedWindow;
    return application;
}

void LibreOfficeAutomation::launch(const QString& pipeName) const
{
    if (!isInstalled()) {
        throw om::AutomationError(
            QStringLiteral("LibreOffice Impress cannot be started: %1 is missing or not executable.")
                .arg(m_options.officeProgram));
    }
    // Started detached, the office belongs to the user's session rather than to us: it outlives
    // this program, and no child is left behind to be reaped. An office the user already runs
    // receives the arguments through its own single-instance pipe and starts listening.
    // The office makes its pipes and files with the umask it starts under; 077 keeps every
    // other user from connecting to it and driving it as this user. The umask is the whole
    // process's, so it is put back at once.
    QString log = QProcess::nullDevice();
    if (!m_options.logFile.isEmpty()) {
        // Its folder is made private when missing; the file is never reached through a link.
        ::mkdir(QFile::encodeName(QFileInfo(m_options.logFile).absolutePath()).constData(), 0700);
        const int file = ::open(QFile::encodeName(m_options.logFile).constData(),
                                O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0) {
            ::fchmod(file, 0600);
            ::close(file);
            log = m_options.logFile;
        }
    }
    QProcess office;
    office.setProgram(m_options.officeProgram);
    office.setArguments(launchArguments(pipeName));
    office.setWorkingDirectory(QDir::homePath());
    office.setStandardInputFile(QProcess::nullDevice());
    office.setStandardOutputFile(log, QIODevice::Append);
    office.setStandardErrorFile(log, QIODevice::Append);
    const mode_t saved = ::umask(077);
    const bool started = office.startDetached();
    ::umask(saved);
    if (!started) {
        throw om::AutomationError(
            QStringLiteral("LibreOffice Impress could not be started from %1.").arg(m_options.officeProgram));
    }
}

std::shared_ptr<om::Application> LibreOfficeAutomation::create()
{
    m_startedByLastCreate = false;
    try {
        return attach();
    } catch (const NobodyListens&) {
        // Start an office below. Anything else (a pipe that is not safe to use, an office
        // that does not answer) is reported as it is: starting another would not help.
    }
    QString pipeName = pipeInUse();
    launch(pipeName);
    const auto deadline = std::chrono::steady_clock::now() + m_options.connectTimeout;
    QString lastFailure;
    bool moved = false;
    // The office accepts connections only once it has started up, which takes a second or so.
    for (;;) {
        // Someone else may take the path while the office starts; it is then started once
        // more on this user's private pipe.
        if (!moved) {
            if (const QString now = pipeInUse(); now != pipeName) {
                pipeName = now;
                launch(pipeName);
                moved = true;
            }
        }
        try {
            std::shared_ptr<om::Application> application = attach();
            m_startedByLastCreate = true;
            return application;
        } catch (const NobodyListens& failure) {
            lastFailure = QString::fromUtf8(failure.what());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        waitResponsively(kRetryInterval);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_options.connectTimeout).count();
    throw om::AutomationError(
        QStringLiteral("LibreOffice Impress was started but did not accept a connection on the pipe \"%1\" "
                       "within %2 seconds (%3).")
            .arg(pipeName)
            .arg(seconds)
            .arg(lastFailure));
}

bool LibreOfficeAutomation::isInstalled() const
{
    const QFileInfo program(m_options.officeProgram);
    return program.isFile() && program.isExecutable();
}

bool LibreOfficeAutomation::isRunningForUser() const
{
    return libreoffice::officeProcessRunning(programFolder(), ::getuid());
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
