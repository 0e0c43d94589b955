#include "plan/PlanNumber.h"

#include <cmath>

namespace deckwright::PlanNumbers {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSign(QChar c)
{
    return c == u'+' || c == u'-' || c == QChar(0x2212);
}

// A currency sign is one character of Unicode's currency symbols ($, €, £, ¥, ...).
bool isCurrency(QChar c)
{
    return c.category() == QChar::Symbol_Currency;
}

void skipSpaces(const QString& text, qsizetype& at)
{
    while (at < text.size() && text.at(at) == u' ') {
        ++at;
    }
}

} // namespace

std::optional<PlanNumber> read(const QString& text)
{
    PlanNumber number;
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    bool signSeen = false;
    const auto takeSign = [&] {
        if (at < trimmed.size() && isSign(trimmed.at(at))) {
            negative = trimmed.at(at) != u'+';
            signSeen = true;
            ++at;
        }
    };

    takeSign();
    if (at < trimmed.size() && isCurrency(trimmed.at(at))) {
        number.currency = trimmed.at(at);
        ++at;
        skipSpaces(trimmed, at);
        // "-$5" and "$-5" are the same amount; only one sign is read.
        if (!signSeen) {
            takeSign();
        }
    }

    // The digits, kept without their group commas for the conversion.
    QString digits;
    if (negative) {
        digits += u'-';
    }
    qsizetype group = 0;
    bool grouped = false;
    bool integerDigits = false;
    while (at < trimmed.size()) {
        const QChar c = trimmed.at(at);
        if (isDigit(c)) {
            digits += c;
            ++group;
            integerDigits = true;
        } else if (c == u',') {
            // A comma ends a group: the first of one to three digits, every later one of three.
            if (!integerDigits || group > 3 || (grouped && group != 3)) {
                return std::nullopt;
            }
            grouped = true;
            group = 0;
        } else {
            break;
        }
        ++at;
    }
    if (grouped && group != 3) {
        return std::nullopt;
    }
    if (at < trimmed.size() && trimmed.at(at) == u'.') {
        digits += u'.';
        ++at;
        while (at < trimmed.size() && isDigit(trimmed.at(at))) {
            digits += trimmed.at(at);
            ++number.decimals;
            ++at;
        }
        if (number.decimals == 0) {
            return std::nullopt;
        }
    } else if (!integerDigits) {
        return std::nullopt;
    }

    skipSpaces(trimmed, at);
    if (at < trimmed.size() && trimmed.at(at) == u'%' && number.currency.isEmpty()) {
        number.percent = true;
        ++at;
    } else if (at < trimmed.size() && isCurrency(trimmed.at(at)) && number.currency.isEmpty()) {
        number.currency = trimmed.at(at);
        ++at;
    }
    if (at != trimmed.size()) {
        return std::nullopt;
    }

    bool ok = false;
    number.value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(number.value)) {
        return std::nullopt;
    }
    // "-0" is zero; a chart has no use for a negative zero.
    if (number.value == 0) {
        number.value = 0;
    }
    return number;
}

} // namespace deckwright::PlanNumbers
