#include "generator/libreoffice/HeadlessOffice.h"

#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/OfficePipe.h"
#include "generator/libreoffice/UnoBoundary.h"
#include "shell/PrivatePaths.h"
#include "shell/SystemError.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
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
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A template is a file from someone else: a picture it links from the web or from the user's
// files must be neither fetched (which tells its author who opened it, and when) nor copied into
// the deck. The office's own setting for that is written into the run's profile before the
// office starts, after whatever the profile held, so it holds whatever an earlier run left.
// Macros are never run either.
void fetchNothingFromOutside(const QString& installation)
{
    static const QByteArray items =
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
        "oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
        "oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n";
    const QString folder = installation + QStringLiteral("/user");
    if (!QDir().mkpath(folder)) {
        return;
    }
    const QString path = folder + QStringLiteral("/registrymodifications.xcu");
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.read(16 * 1024 * 1024);
        file.close();
    }
    const qsizetype end = content.lastIndexOf("</oor:items>");
    if (end < 0) {
        content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                  "xmlns:oor=\"http://openoffice.org/2001/registry\" "
                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
                  items + "</oor:items>\n";
    } else if (!content.contains(items)) {
        content.insert(end, items);
    }
    QSaveFile written(path);
    if (written.open(QIODevice::WriteOnly)) {
        written.write(content);
        written.commit();
    }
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
    explicit PipeAutomation(HeadlessOffice& owner) : m_owner(owner) {}
    std::shared_ptr<om::Application> create() override { return office().attach(); }
    std::shared_ptr<om::Application> attach() override { return office().attach(); }
    bool isInstalled() const override { return office().isInstalled(); }
    bool isRunningForUser() const override { return office().isRunningForUser(); }
    QString displayName() const override { return office().displayName(); }
    QString runningName() const override { return office().runningName(); }
    // The office is the export's own and ended by it, whatever the run did.
    bool startedByLastCreate() const override { return false; }

private:
    LibreOfficeAutomation& office() const
    {
        if (!m_owner.m_office) {
            throw om::AutomationError(QStringLiteral("LibreOffice has not been started."));
        }
        return *m_owner.m_office;
    }

    HeadlessOffice& m_owner;
};

HeadlessOffice::HeadlessOffice() : HeadlessOffice(Options()) {}

HeadlessOffice::HeadlessOffice(Options options)
    : m_options(std::move(options)), m_automation(std::make_unique<PipeAutomation>(*this))
{
    if (m_options.logFile.isEmpty()) {
        m_options.logFile =
            QFileInfo(m_options.profileFolder).absoluteDir().filePath(QStringLiteral("office.log"));
    }
}

HeadlessOffice::~HeadlessOffice()
{
    stop();
}

om::Automation& HeadlessOffice::automation()
{
    return *m_automation;
}

void HeadlessOffice::prepareNames()
{
    // The folder is ours before the office is started and its command line shows the name, and
    // /tmp is sticky: nobody else can put anything in it, or rename it. A name that is taken
    // (a plant, or one in a hundred million years a clash) is simply passed over.
    for (int attempt = 0; m_pipeFolder.isEmpty(); ++attempt) {
        const QString name = QStringLiteral("deckwright_deck_%1")
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const QString folder = libreoffice::officePipePath(name);
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
            m_pipeFolder = folder;
            m_pipeName = name + QStringLiteral("/office");
        } else if (errno != EEXIST || attempt == 100) {
            const int error = errno;
            throw om::AutomationError(
                QStringLiteral("No folder for LibreOffice's pipe could be made in %1: %2.")
                    .arg(QFileInfo(folder).absolutePath(), systemError(error)));
        }
    }
    // The office names its single-instance socket in /tmp after the profile's path. A fixed path
    // would let anyone listen there first, and the office would hand itself over and end; so the
    // profile moves to a new random name in its private folder every run.
    const QDir profiles(m_options.profileFolder);
    const QString fresh =
        QStringLiteral("run-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_installation = profiles.filePath(fresh);
    const QStringList earlier =
        profiles.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    if (!earlier.isEmpty()) {
        // When this fails the office makes a new profile, which only costs time.
        ::rename(QFile::encodeName(profiles.filePath(earlier.first())).constData(),
                 QFile::encodeName(m_installation).constData());
    }
    fetchNothingFromOutside(m_installation);
}

void HeadlessOffice::removeNames()
{
    if (m_pipeFolder.isEmpty()) {
        return;
    }
    // An office that ended properly has removed its sockets already; one that was killed has not.
    ::unlink(QFile::encodeName(m_pipeFolder + QStringLiteral("/office")).constData());
    ::rmdir(QFile::encodeName(m_pipeFolder).constData());
    m_pipeFolder.clear();
    // The office names its single-instance socket after the profile: the MD5 of the profile's
    // URL in UTF-16, each byte in hex without a leading zero (measured with LibreOffice 7.4).
    const QString url = installationUrl();
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(url.utf16()), url.size() * 2), QCryptographicHash::Md5);
    QString hash;
    for (const char byte : digest) {
        hash += QString::number(quint8(byte), 16);
    }
    const QByteArray socket =
        QFile::encodeName(libreoffice::officePipePath(QStringLiteral("SingleOfficeIPC_") + hash));
    struct stat status = {};
    if (::lstat(socket.constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
        status.st_uid == ::geteuid()) {
        ::unlink(socket.constData());
    }
}

QString HeadlessOffice::installationUrl() const
{
    return QUrl::fromLocalFile(m_installation).toString(QUrl::FullyEncoded);
}

void HeadlessOffice::start()
{
    makeProfileFolderPrivate(m_options.profileFolder);
    // A second export waits here until the first has ended its office: started at once on the
    // same profile, its office would hand itself over to the first one and end.
    const QByteArray lockPath = QFile::encodeName(m_options.profileFolder + QStringLiteral(".lock"));
    m_profileLock.reset(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool told = false;
    while (m_profileLock.get() >= 0 && ::flock(m_profileLock.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || m_options.stopRequested()) {
            m_profileLock.reset();
            break;
        }
        if (!std::exchange(told, true)) {
            m_options.waiting();
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    if (m_profileLock.get() < 0) {
        throw om::AutomationError(QStringLiteral("The lock %1 of the office's profile could not be taken.")
                                      .arg(QString::fromLocal8Bit(lockPath)));
    }
    prepareNames();
    LibreOfficeAutomation::Options automation;
    automation.pipeName = m_pipeName;
    automation.officeProgram = QDir(m_options.programFolder).filePath(QStringLiteral("soffice"));
    // Only ever this office: never the window's office on its remembered private pipe.
    automation.privatePipeFile.clear();
    m_office = std::make_unique<LibreOfficeAutomation>(automation);

    const QStringList arguments{QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipeName),
                                QStringLiteral("--headless"),
                                QStringLiteral("--invisible"),
                                QStringLiteral("--norestore"),
                                QStringLiteral("--nologo"),
                                QStringLiteral("--nodefault"),
                                QStringLiteral("--nolockcheck")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("UserInstallation"), installationUrl());
    if (!m_options.temporaryFolder.isEmpty()) {
        environment.insert(QStringLiteral("TMPDIR"), m_options.temporaryFolder);
    }
    if (!m_options.language.isEmpty()) {
        // The office reads its locale from these names itself, whether or not the system has
        // that locale installed.
        environment.insert(QStringLiteral("LC_ALL"),
                           QString(m_options.language).replace(QLatin1Char('-'), QLatin1Char('_')) +
                               QStringLiteral(".UTF-8"));
    }
    m_process.setProcessEnvironment(environment);
    // The log is made private before the office writes to it; its folder is private already.
    const QByteArray log = QFile::encodeName(m_options.logFile);
    FileDescriptor logFile(
        ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (logFile.get() >= 0) {
        ::fchmod(logFile.get(), 0600);
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(logFile.get() >= 0 ? m_options.logFile : QProcess::nullDevice(),
                                    QIODevice::Append);
    m_process.setChildProcessModifier([] {
        // The office's files (its sockets among them) are the user's alone; it does not outlive
        // us should we be killed; and the terminal's Ctrl+C reaches us, who end it properly.
        ::umask(077);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setsid();
    });

    const QDeadlineTimer deadline(m_options.startTimeout);
    QString lastFailure;
    while (!deadline.hasExpired() && !m_options.stopRequested()) {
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
            const int status = m_process.exitCode();
            stop();
            throw om::AutomationError(
                QStringLiteral("LibreOffice ended with exit status %1 before it could be used; its messages "
                               "are in %2.")
                    .arg(status)
                    .arg(m_options.logFile));
        }
    }
    stop();
    if (m_options.stopRequested()) {
        throw om::AutomationError(QStringLiteral("LibreOffice was stopped while it started."));
    }
    throw om::AutomationError(
        QStringLiteral("LibreOffice did not answer within %1 seconds (%2); its messages are in %3.")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.startTimeout).count())
            .arg(lastFailure, m_options.logFile));
}

namespace {

css::beans::PropertyValue property(const char* name, const uno::Any& value)
{
    return {rtl::OUString::createFromAscii(name), 0, value, css::beans::PropertyState_DIRECT_VALUE};
}

// What a reader of the saved file is told about the document as a whole.
void describe(const uno::Reference<css::frame::XStorable>& document,
              const HeadlessOffice::SaveOptions& options)
{
    if (!options.title.isEmpty()) {
        const uno::Reference<css::document::XDocumentPropertiesSupplier> properties(document,
                                                                                    uno::UNO_QUERY_THROW);
        properties->getDocumentProperties()->setTitle(toOUString(options.title));
    }
}

uno::Sequence<css::beans::PropertyValue> pdfFilterData(const HeadlessOffice::SaveOptions& options)
{
    std::vector<css::beans::PropertyValue> data{property("UseTaggedPDF", uno::Any(true))};
    if (options.universalAccess) {
        data.push_back(property("PDFUACompliance", uno::Any(true)));
    }
    if (options.notesPages) {
        data.push_back(property("ExportNotesPages", uno::Any(true)));
        data.push_back(property("ExportOnlyNotesPages", uno::Any(true)));
    }
    return uno::Sequence<css::beans::PropertyValue>(data.data(), sal_Int32(data.size()));
}

} // namespace

void HeadlessOffice::savePresentation(const QString& fileName, DeckFormat format, const SaveOptions& options)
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
                describe(storable, options);
                std::vector<css::beans::PropertyValue> properties{
                    property("FilterName", uno::Any(rtl::OUString::createFromAscii(filter))),
                    property("Overwrite", uno::Any(true))};
                if (format == DeckFormat::Pdf) {
                    properties.push_back(property("FilterData", uno::Any(pdfFilterData(options))));
                }
                storable->storeToURL(toOUString(url), uno::Sequence<css::beans::PropertyValue>(
                                                          properties.data(), sal_Int32(properties.size())));
                return;
            }
        }
        throw om::AutomationError(QStringLiteral("LibreOffice has no presentation open to save."));
    });
}

void HeadlessOffice::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        removeNames();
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
    removeNames();
}

} // namespace deckwright
