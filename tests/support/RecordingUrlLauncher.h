#pragma once

#include "shell/UrlLauncher.h"

#include <QStringList>

namespace deckwright {

// A launcher for tests: remembers every address it was asked to open and opens nothing.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    void open(const QString& url) override { m_opened.append(url); }
    const QStringList& opened() const { return m_opened; }

private:
    QStringList m_opened;
};

} // namespace deckwright
