#pragma once

#include <QString>

class QWidget;

namespace deckwright {

// What the program asks of a skin engine, in the order it asks it: load a skin file, switch
// on the engine's colour option, set two flags and dress a window with the loaded skin.
class SkinEngine
{
public:
    // Bit of applyOptions(): the skin's colours are to be used.
    static constexpr int kApplyColours = 0x1;

    virtual ~SkinEngine() = default;

    // Loads the skin in skinFile. variantName picks one of several looks a skin file may
    // hold; empty picks its default look. False when the skin cannot be loaded.
    virtual bool loadSkin(const QString& skinFile, const QString& variantName) = 0;
    virtual int applyOptions() const = 0;
    virtual void setApplyOptions(int options) = 0;
    // Other windows of the program (message boxes, later windows) wear the skin too.
    virtual void setApplyToOtherWindows(bool apply) = 0;
    // The skin follows later edits of its file while the program runs.
    virtual void setFollowFileChanges(bool follow) = 0;
    // Dresses window and all its controls with the loaded skin.
    virtual void applyWindow(QWidget& window) = 0;
};

} // namespace deckwright
