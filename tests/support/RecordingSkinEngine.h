#pragma once

#include "shell/ui/SkinEngine.h"

#include <QStringList>

namespace deckwright {

// A skin engine for tests: records every call as one line of text, in order, and dresses
// nothing. loadSkin answers with loadResult; applyOptions starts at initialOptions.
class RecordingSkinEngine : public SkinEngine
{
public:
    bool loadResult = true;
    int initialOptions = 0;

    bool loadSkin(const QString& skinFile, const QString& variantName) override;
    int applyOptions() const override;
    void setApplyOptions(int options) override;
    void setApplyToOtherWindows(bool apply) override;
    void setFollowFileChanges(bool follow) override;
    void applyWindow(QWidget& window) override;

    const QStringList& calls() const { return m_calls; }

private:
    mutable QStringList m_calls;
    int m_options = -1;
};

} // namespace deckwright
