#pragma once

// Crossing between our code and the office's: strings both ways, and office exceptions turned
// into AutomationError at every public entry of the object model.

#include "generator/ObjectModel.h"

#include <QString>
#include <com/sun/star/uno/Exception.hpp>
#include <rtl/ustring.hxx>

namespace deckwright::libreoffice {

// Half surrogate pairs become U+FFFD on the way out: the connection cannot carry them.
rtl::OUString toOUString(const QString& text);
QString toQString(const rtl::OUString& text);

// Inside a catch block for css::uno::Exception: the AutomationError carrying the caught
// exception's message, or its type name when the message is empty.
om::AutomationError caughtOfficeError();

// Runs `call`, turning any office exception into AutomationError.
template <typename Call> decltype(auto) officeCall(Call&& call)
{
    try {
        return call();
    } catch (const css::uno::Exception&) {
        throw caughtOfficeError();
    }
}

} // namespace deckwright::libreoffice
