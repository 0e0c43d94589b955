#include "generator/libreoffice/UnoBoundary.h"

#include "generator/libreoffice/TextPositionMap.h"

#include <cppuhelper/exc_hlp.hxx>

namespace deckwright::libreoffice {

rtl::OUString toOUString(const QString& text)
{
    const QString safe = withoutLoneSurrogates(text);
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(safe.utf16()), sal_Int32(safe.size()));
}

QString toQString(const rtl::OUString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

om::AutomationError caughtOfficeError()
{
    const css::uno::Any caught = cppu::getCaughtException();
    QString description;
    css::uno::Exception exception;
    if (caught >>= exception) {
        description = toQString(exception.Message).trimmed();
    }
    if (description.isEmpty()) {
        description = toQString(caught.getValueTypeName());
    }
    return om::AutomationError(description);
}

} // namespace deckwright::libreoffice
