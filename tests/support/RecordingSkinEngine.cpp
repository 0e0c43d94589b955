/*
 * Test skin engine in which each override appends one formatted line to m_calls, so a test can
 * compare the exact call order, such as loadSkin(a.skn,Blue) followed by setApplyOptions(3).
 */
#include "support/RecordingSkinEngine.h"

#include <QWidget>

namespace deckwright {
namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool RecordingSkinEngine::loadSkin(const QString& skinFile, const QString& variantName)
{
    m_calls.append(QStringLiteral("loadSkin(%1,%2)").arg(skinFile, variantName));
    return loadResult;
}

// Still recorded although const, hence the mutable list. m_options stays -1 until setApplyOptions
// is called, so initialOptions is returned until then.
int RecordingSkinEngine::applyOptions() const
{
    m_calls.append(QStringLiteral("applyOptions"));
    return m_options < 0 ? initialOptions : m_options;
}

void RecordingSkinEngine::setApplyOptions(int options)
{
    m_calls.append(QStringLiteral("setApplyOptions(%1)").arg(options));
    m_options = options;
}

void RecordingSkinEngine::setApplyToOtherWindows(bool apply)
{
    m_calls.append(QStringLiteral("setApplyToOtherWindows(%1)").arg(boolText(apply)));
}

void RecordingSkinEngine::setFollowFileChanges(bool follow)
{
    m_calls.append(QStringLiteral("setFollowFileChanges(%1)").arg(boolText(follow)));
}

void RecordingSkinEngine::applyWindow(QWidget& window)
{
    m_calls.append(QStringLiteral("applyWindow(%1)").arg(window.objectName()));
}

} // namespace deckwright
