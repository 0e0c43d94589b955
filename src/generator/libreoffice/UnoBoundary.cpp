#include "generator/libreoffice/UnoBoundary.h"

#include "generator/libreoffice/TextPositionMap.h"

#include <QRegularExpression>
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
        // The office ends its messages with the place in its sources that raised them, which
        // tells the user nothing; some messages are nothing but that place.
        static const QRegularExpression sourcePlace(QStringLiteral("\\s*\\bat \\S+:\\d+\\s*$"));
        description = toQString(exception.Message).remove(sourcePlace).trimmed();
    }
    if (description.isEmpty()) {
        description = toQString(caught.getValueTypeName());
    }
    return om::AutomationError(description);
}

} // namespace deckwright::libreoffice
