#pragma once

#include <QString>
#include <chrono>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace deckwright::libreoffice {

// The office's component context reached over the named pipe, only ever from an office of
// this user (see connectToOwnPipe). Throws css::connection::NoConnectException at once when
// nobody listens on the pipe, and css::connection::ConnectionSetupException when the pipe
// must not be used or the office does not answer within answerTimeout.
// `programFolder` is the office's program folder, whose type libraries describe the office's
// interfaces to our side of the connection.
css::uno::Reference<css::uno::XComponentContext>
connectToOffice(const QString& pipeName, const QString& programFolder,
                std::chrono::milliseconds answerTimeout = std::chrono::seconds(10));

} // namespace deckwright::libreoffice
