#include "generator/libreoffice/HeadlessOffice.h"

#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/UnoBoundary.h"
#include "shell/PrivatePaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deckwright {

namespace uno = css::uno;
using libreoffice::officeCall;
using libreoffice::toOUString;

namespace {

// soffice.bin asks to be started again after it has made a new profile.
constexpr int kRestartExitCode = 81;
constexpr auto kRetryInterval = std::chrono::milliseconds(100);
constexpr int kStopTimeoutMs = 30000;

uno::Reference<css::frame::XDesktop2> desktopOf(const QString& pipeName, const QString& programFolder)
{
    return css::frame::Desktop::create(libreoffice::connectToOffice(pipeName, programFolder));
}

// The profile folder and the folder above it are made private to the user. A folder that is
// someone else's, a link, or one others could swap is refused: a profile planted there could
// run macros of its author.
void makeProfileFolderPrivate(const QString& path)
{
    try {
        for (const QString& folder : {QFileInfo(path).absolutePath(), path}) {
            makePrivateFolder(folder);
        }
    } catch (const UnsafePathError& error) {
        throw om::AutomationError(QString::fromUtf8(error.what()));
    }
}

} // namespace

// Both ways of reaching the office attach to ours; neither ever starts an office.
class HeadlessOffice::PipeAutomation : public om::Automation
{
public:
    explicit PipeAutomation(LibreOfficeAutomation& office) : m_office(office) {}
    std::shared_ptr<om::Application> create() override { return m_office.attach(); }
    std::shared_ptr<om::Application> attach() override { return m_office.attach(); }
    bool isInstalled() const override { return m_office.isInstalled(); }
    bool isRunningForUser() const override { return m_office.isRunningForUser(); }
    QString displayName() const override { return m_office.displayName(); }
    QString runningName() const override { return m_office.runningName(); }

private:
    LibreOfficeAutomation& m_office;
};

HeadlessOffice::HeadlessOffice() : HeadlessOffice(Options()) {}

HeadlessOffice::HeadlessOffice(Options options) : m_options(std::move(options))
{
    // Unguessable, so nobody can listen under the name before our office does.
    m_pipeName = QStringLiteral("deckwright_deck_%1_%2")
                     .arg(::getuid())
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    LibreOfficeAutomation::Options automation;
    automation.pipeName = m_pipeName;
    automation.officeProgram = QDir(m_options.programFolder).filePath(QStringLiteral("soffice"));
    m_office = std::make_unique<LibreOfficeAutomation>(automation);
    m_automation = std::make_unique<PipeAutomation>(*m_office);
}

HeadlessOffice::~HeadlessOffice()
{
    stop();
}

QString HeadlessOffice::defaultProfileFolder()
{
    QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cacheHome.isEmpty() || !QDir::isAbsolutePath(cacheHome)) {
        cacheHome = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cacheHome + QStringLiteral("/deckwright/office-profile");
}

std::optional<DeckFormat> HeadlessOffice::formatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QStringLiteral("pptx")) {
        return DeckFormat::Pptx;
    }
    if (suffix == QStringLiteral("odp")) {
        return DeckFormat::Odp;
    }
    if (suffix == QStringLiteral("pdf")) {
        return DeckFormat::Pdf;
    }
    return std::nullopt;
}

om::Automation& HeadlessOffice::automation()
{
    return *m_automation;
}

void HeadlessOffice::start()
{
    makeProfileFolderPrivate(m_options.profileFolder);
    // A second export waits here until the first has ended its office: started at once on the
    // same profile, its office would hand our pipe to the first one and end.
    const QByteArray lockPath = QFile::encodeName(m_options.profileFolder + QStringLiteral(".lock"));
    m_profileLock.reset(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (m_profileLock.get() < 0 || ::flock(m_profileLock.get(), LOCK_EX) != 0) {
        throw om::AutomationError(QStringLiteral("The lock %1 of the office's profile could not be taken.")
                                      .arg(QString::fromLocal8Bit(lockPath)));
    }
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(QDir(m_options.profileFolder).absolutePath()).toString(QUrl::FullyEncoded),
        QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipeName),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck")};
    // What the office says on its own channels is not for the user of a command line.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setChildProcessModifier([] {
        // The office's files (its pipe among them) are the user's alone, and it does not
        // outlive us should we be killed.
        ::umask(077);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });

    const QDeadlineTimer deadline(m_options.startTimeout);
    QString lastFailure;
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_process.start(QDir(m_options.programFolder).filePath(QStringLiteral("soffice.bin")), arguments);
            if (!m_process.waitForStarted()) {
                throw om::AutomationError(
                    QStringLiteral("LibreOffice could not be started: %1").arg(m_process.errorString()));
            }
        }
        try {
            m_office->attach();
            return;
        } catch (const om::AutomationError& failure) {
            lastFailure = QString::fromUtf8(failure.what());
        }
        if (m_process.waitForFinished(int(kRetryInterval.count())) &&
            m_process.exitCode() != kRestartExitCode) {
            throw om::AutomationError(
                QStringLiteral("LibreOffice ended with exit status %1 before it could be used.")
                    .arg(m_process.exitCode()));
        }
    }
    stop();
    throw om::AutomationError(
        QStringLiteral("LibreOffice did not answer within %1 seconds (%2).")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.startTimeout).count())
            .arg(lastFailure));
}

void HeadlessOffice::savePresentation(const QString& fileName, DeckFormat format)
{
    const char* filter = format == DeckFormat::Pptx  ? "Impress MS PowerPoint 2007 XML"
                         : format == DeckFormat::Odp ? "impress8"
                                                     : "impress_pdf_Export";
    const QString url =
        QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString(QUrl::FullyEncoded);
    officeCall([&] {
        const uno::Reference<css::container::XEnumeration> documents =
            desktopOf(m_pipeName, m_options.programFolder)->getComponents()->createEnumeration();
        // The office is ours, so the one presentation it has open is the one the run filled.
        while (documents->hasMoreElements()) {
            const uno::Reference<css::drawing::XDrawPagesSupplier> presentation(documents->nextElement(),
                                                                                uno::UNO_QUERY);
            const uno::Reference<css::frame::XStorable> storable(presentation, uno::UNO_QUERY);
            if (storable.is()) {
                const css::beans::PropertyValue properties[] = {
                    {"FilterName", 0, uno::Any(rtl::OUString::createFromAscii(filter)),
                     css::beans::PropertyState_DIRECT_VALUE},
                    {"Overwrite", 0, uno::Any(true), css::beans::PropertyState_DIRECT_VALUE}};
                storable->storeToURL(toOUString(url),
                                     uno::Sequence<css::beans::PropertyValue>(properties, 2));
                return;
            }
        }
        throw om::AutomationError(QStringLiteral("LibreOffice has no presentation open to save."));
    });
}

void HeadlessOffice::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    try {
        officeCall([&] {
            const uno::Reference<css::frame::XDesktop2> desktop =
                desktopOf(m_pipeName, m_options.programFolder);
            const uno::Reference<css::container::XEnumeration> documents =
                desktop->getComponents()->createEnumeration();
            while (documents->hasMoreElements()) {
                const uno::Reference<css::util::XCloseable> document(documents->nextElement(),
                                                                     uno::UNO_QUERY);
                if (document.is()) {
                    document->close(true);
                }
            }
            desktop->terminate();
        });
    } catch (...) {
        // The office may drop the connection while it ends; the wait below tells.
    }
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        // Only ever the process we started ourselves.
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}

} // namespace deckwright
