/*
 * Copies at most `most` UTF-16 units, spelling out each control character and direction mark as an
 * escape, and adds "..." when it cut the text.
 */
#include "plan/ShownText.h"

#include <algorithm>

namespace deckwright {
namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString shownText(const QString& text, qsizetype most)
{
    QString shown;
    qsizetype kept = std::min(text.size(), most);
    // Keeps a surrogate pair whole: with most 80 and a high surrogate at index 79, 79 units are
    // kept.
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate()) {
        --kept;
    }
    shown.reserve(kept + 8);
    for (qsizetype i = 0; i < kept; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isControl(c)) {
            shown += QChar(c);
        } else {
            const int digits = c < 0x100 ? 2 : 4;
            shown += (digits == 2 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                     QString::number(uint(c), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
        }
    }
    if (kept < text.size()) {
        shown += QStringLiteral("...");
    }
    return shown;
}

} // namespace deckwright
