#pragma once

#include <QString>

namespace deckwright {

// Text from someone else's file (a plan's heading, a template's entry name or link) as a message
// may show it on a terminal: control characters, which could set the terminal's title, clear
// it or recolour it, and the marks that reverse the direction of text, are spelt out as \xNN or
// \uNNNN; text longer than `most` characters is cut there and ends in "...", so a heading of
// megabytes is not printed whole.
QString shownText(const QString& text, qsizetype most = 80);

} // namespace deckwright
