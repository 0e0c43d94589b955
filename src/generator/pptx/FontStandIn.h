#pragma once

#include <QString>
#include <optional>

namespace deckwright::pptx {

// The font family this machine would draw in place of `family`, as fontconfig chooses it: empty
// when the machine has the font itself or a stand-in that its font configuration declares
// metric-compatible (Arial drawn as Liberation Sans keeps every line break), else the stand-in's
// name. std::nullopt when there is no usable font configuration to ask.
std::optional<QString> fontStandIn(const QString& family);

// Called before a QGuiApplication ends. Qt's font database then asks fontconfig for its
// configuration, which makes fontconfig read every configuration file and font cache of the
// machine if nobody has asked before: a few milliseconds for nothing in a run that laid out no
// text and looked up no font. Such a run gives it an empty configuration instead.
void spareUnusedFontConfiguration();

} // namespace deckwright::pptx
