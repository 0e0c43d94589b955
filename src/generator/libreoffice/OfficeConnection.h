#pragma once

#include <QString>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace deckwright::libreoffice {

// The office's component context reached over the named pipe. Throws
// css::connection::NoConnectException at once when nobody listens on the pipe.
// `programFolder` is the office's program folder, whose type libraries describe the office's
// interfaces to our side of the connection.
css::uno::Reference<css::uno::XComponentContext> connectToOffice(const QString& pipeName,
                                                                 const QString& programFolder);

} // namespace deckwright::libreoffice
