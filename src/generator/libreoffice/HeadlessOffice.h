#pragma once

#include "generator/ObjectModel.h"
#include "shell/FileDescriptor.h"

#include <QProcess>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace deckwright {

class LibreOfficeAutomation;

// The file formats a finished deck can be saved in.
enum class DeckFormat { Pptx, Odp, Pdf };

// An office of Deckwright's own for making a deck without a window. It runs headless with a
// profile of its own, kept in the user's cache folder so that only the first start pays for
// making it, and listens on a pipe whose name nobody else knows. Because the profile differs
// from the user's, a running office of the user is neither asked nor disturbed. The office is
// our child: it ends with this object, and with our process should that die first.
class HeadlessOffice
{
public:
    struct Options
    {
        QString programFolder = QStringLiteral("/usr/lib/libreoffice/program");
        QString profileFolder = defaultProfileFolder();
        std::chrono::milliseconds startTimeout{std::chrono::seconds(60)};
    };

    HeadlessOffice();
    explicit HeadlessOffice(Options options);
    ~HeadlessOffice();
    HeadlessOffice(const HeadlessOffice&) = delete;
    HeadlessOffice& operator=(const HeadlessOffice&) = delete;

    // Starts the office and waits until it accepts connections. Throws om::AutomationError.
    void start();
    // Reaches this office only; it never starts another one, so a run whose office went away
    // fails instead of bringing up a visible one.
    om::Automation& automation();
    // Saves the presentation that the office has open to `fileName`, replacing that file.
    // Throws om::AutomationError.
    void savePresentation(const QString& fileName, DeckFormat format);
    // Closes the office's documents without saving and ends it, waiting until it has gone.
    void stop();

    // The format a file name asks for by its extension (case does not matter).
    static std::optional<DeckFormat> formatOf(const QString& fileName);
    // "deckwright/office-profile" in $XDG_CACHE_HOME, or in ~/.cache when that is unset.
    static QString defaultProfileFolder();
    qint64 processId() const { return m_process.processId(); }

private:
    class PipeAutomation;

    Options m_options;
    QString m_pipeName;
    // Held while the office runs: two offices on one profile would merge into one.
    FileDescriptor m_profileLock;
    QProcess m_process;
    std::unique_ptr<LibreOfficeAutomation> m_office;
    std::unique_ptr<PipeAutomation> m_automation;
};

} // namespace deckwright
