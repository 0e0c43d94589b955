#include "generator/libreoffice/OfficeConnection.h"

#include "generator/libreoffice/OfficePipe.h"
#include "generator/libreoffice/PipeConnection.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <QDir>
#include <QFileInfo>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/ConnectionSetupException.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <map>
#include <mutex>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <signal.h>

namespace deckwright::libreoffice {
namespace {

// The connection writes to a pipe with plain send(): when the office goes away mid-call, the
// write raises SIGPIPE, whose default action would end our program instead of failing the call.
// A handler the program installed itself is left alone.
void ignoreBrokenPipes()
{
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// Our process's own UNO environment, set up once and never torn down: remote references can
// live until the process ends, and releasing them after the environment is gone crashes.
css::uno::Reference<css::uno::XComponentContext> localContext(const QString& programFolder)
{
    static css::uno::Reference<css::uno::XComponentContext>* context = nullptr;
    static std::once_flag once;
    std::call_once(once, [&] {
        ignoreBrokenPipes();
        // Without the office's fundamental settings our side knows only the basic UNO types,
        // and a reply that carries any office type (an error of the office's own kind, say)
        // would break the connection instead of arriving.
        const QString fundamental = QDir(programFolder).filePath(QStringLiteral("fundamentalrc"));
        if (QFileInfo::exists(fundamental)) {
            rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                                toOUString(QStringLiteral("vnd.sun.star.pathname:") + fundamental));
        }
        context = new css::uno::Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext());
    });
    return *context;
}

} // namespace

namespace {

// One connection of our own making: the socket is connected and checked by us, and the
// opening exchange must be answered by the deadline.
css::uno::Reference<css::uno::XComponentContext>
openConnection(const QString& pipeName, const QString& programFolder, std::chrono::milliseconds answerTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    int socket = -1;
    try {
        socket = connectToOwnPipe(pipeName, deadline);
    } catch (const PipeError& error) {
        const rtl::OUString message = toOUString(QString::fromUtf8(error.what()));
        if (error.nobodyListens()) {
            throw css::connection::NoConnectException(message);
        }
        throw css::connection::ConnectionSetupException(message);
    }
    const rtl::Reference<PipeConnection> connection(
        new PipeConnection(socket, QStringLiteral("pipe,name=%1").arg(pipeName), deadline));
    const auto bridge =
        css::bridge::BridgeFactory::create(localContext(programFolder))
            ->createBridge(rtl::OUString(), "urp",
                           css::uno::Reference<css::connection::XConnection>(connection.get()), nullptr);
    try {
        css::uno::Reference<css::uno::XComponentContext> context(
            bridge->getInstance("StarOffice.ComponentContext"), css::uno::UNO_QUERY_THROW);
        // The first call proves the new connection before anyone relies on it.
        context->getServiceManager();
        connection->answered();
        return context;
    } catch (const css::uno::RuntimeException&) {
        css::uno::Reference<css::lang::XComponent>(bridge, css::uno::UNO_QUERY_THROW)->dispose();
        if (std::chrono::steady_clock::now() >= deadline) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(answerTimeout).count();
            throw css::connection::ConnectionSetupException(toOUString(
                QStringLiteral("The office listening on the pipe \"%1\" did not answer within %2 seconds.")
                    .arg(pipeName)
                    .arg(seconds)));
        }
        throw;
    }
}

} // namespace

css::uno::Reference<css::uno::XComponentContext> connectToOffice(const QString& pipeName,
                                                                 const QString& programFolder,
                                                                 std::chrono::milliseconds answerTimeout)
{
    // One connection per pipe serves the whole process. Opening a fresh connection for every
    // check and every run failed about once in a thousand with "bridge disposed during call"
    // (measured with bench/office_connect_bench), and keeping one also saves the handshake.
    // Like the local environment, kept until the process ends: releasing a remote reference
    // during static destruction, after the environment is gone, crashes.
    static auto* connections = new std::map<QString, css::uno::Reference<css::uno::XComponentContext>>();
    static std::mutex connectionsMutex;
    const std::lock_guard lock(connectionsMutex);
    auto& connection = (*connections)[pipeName];
    if (connection.is()) {
        try {
            connection->getServiceManager();
            return connection;
        } catch (const css::uno::RuntimeException&) {
            // The office ended or closed the connection: reach it, or its successor, afresh.
            connection.clear();
        }
    }

    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            connection = openConnection(pipeName, programFolder, answerTimeout);
            return connection;
        } catch (const css::lang::DisposedException&) {
            if (attempt == kAttempts) {
                throw;
            }
        }
    }
}

} // namespace deckwright::libreoffice
