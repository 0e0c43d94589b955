#pragma once

#include "shell/ui/SkinEngine.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QFileSystemWatcher;

namespace deckwright {

// A skin engine whose skin files are Qt style sheets (UTF-8 text). Qt applies any text it is
// given as a sheet and reports no parse errors, so loadSkin checks the file itself and refuses
// one that is empty, binary, not UTF-8, implausibly large or whose braces do not pair up;
// such a file leaves every window as it was designed.
class StyleSheetSkinEngine : public SkinEngine
{
public:
    StyleSheetSkinEngine();
    ~StyleSheetSkinEngine() override;

    // A sheet larger than this is not a hand-written skin.
    static constexpr qint64 kMaximumSkinBytes = 1024 * 1024;

    // Only the default look exists in a style sheet: a non-empty variantName is refused.
    bool loadSkin(const QString& skinFile, const QString& variantName) override;
    int applyOptions() const override { return m_options; }
    void setApplyOptions(int options) override { m_options = options; }
    void setApplyToOtherWindows(bool apply) override { m_applyToOtherWindows = apply; }
    void setFollowFileChanges(bool follow) override;
    // A sheet is colours first and cannot be split, so windows are dressed only while
    // kApplyColours is set.
    void applyWindow(QWidget& window) override;

    QString styleSheet() const { return m_styleSheet; }

    // The sheet's text when data is a plausible style sheet, else an empty string.
    static QString checkedStyleSheet(const QByteArray& data);

private:
    void reloadChangedFile();
    void dress(QWidget& window);

    QString m_skinFile;
    QString m_styleSheet;
    int m_options = 0;
    bool m_applyToOtherWindows = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QList<QPointer<QWidget>> m_dressed;
};

} // namespace deckwright
