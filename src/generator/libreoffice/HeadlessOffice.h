#pragma once

#include "generator/DeckFormat.h"
#include "generator/ObjectModel.h"
#include "shell/FileDescriptor.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace deckwright {

class LibreOfficeAutomation;

// How a deck is saved; everything but the title counts for a .pdf only.
struct DeckSaveOptions
{
    // The notes pages (each slide with its notes beneath) instead of the slides.
    bool notesPages = false;
    // PDF/UA, the form of tagged PDF that screen readers and accessibility checkers ask for.
    bool universalAccess = false;
    // The document's title (the plan title); none when empty.
    QString title = QString();
};

// An office of Deckwright's own for making a deck without a window. It runs headless with a
// profile of its own, kept in the user's cache folder so that only the first start pays for
// making it, and is reached on a pipe of its own only, never on the window's. Because the
// profile differs from the user's, a running office of the user is neither asked nor disturbed.
//
// Any local user can read an office's command line and make names in /tmp, so nothing another
// user could plant is ever named where they can see it: the pipe's socket lies in a folder of
// ours in /tmp, made before the office starts, and the profile (whose path names the office's
// single-instance socket in /tmp) lies in a private folder under a fresh random name each run,
// given to the office in its environment rather than on its command line.
//
// The office is our child, in a session of its own so that the terminal's Ctrl+C reaches us
// and not it: it ends with this object, and with our process should that die first. What it
// says on its own channels goes to a log, never to the user's terminal.
class HeadlessOffice
{
public:
    struct Options
    {
        QString programFolder = QStringLiteral("/usr/lib/libreoffice/program");
        QString profileFolder = defaultProfileFolder();
        // The office's own messages, named in a failure so that the user can look; empty for
        // "office.log" beside the profile folder.
        QString logFile;
        // Where the office keeps its temporary files; empty for the system's temporary folder.
        // A run that must leave nothing behind gives a folder that it removes.
        QString temporaryFolder;
        std::chrono::milliseconds startTimeout{std::chrono::seconds(60)};
        // Asked while waiting for the office to start; when it answers true, start() gives up.
        std::function<bool()> stopRequested = [] { return false; };
        // Called once when another run holds the profile and this one waits for it.
        std::function<void()> waiting = [] {};
        // The language of the documents it makes, as a BCP 47 tag ("de-AT"); the user's locale
        // when empty. The office takes it as its locale, since a PDF's language is the office's.
        QString language = QString();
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
    using SaveOptions = DeckSaveOptions;

    // Saves the presentation that the office has open to `fileName`, replacing that file. A
    // .pdf is always tagged, so that a screen reader can follow it. Throws om::AutomationError.
    void savePresentation(const QString& fileName, DeckFormat format, const SaveOptions& options = {});
    // Closes the office's documents without saving and asks it to end, so that it removes its
    // sockets and temporary files itself; kills it only when it does not end. Then removes
    // what of ours is left in /tmp. Waits until the office has gone.
    void stop();

    // "deckwright/office-profile" in $XDG_CACHE_HOME, or in ~/.cache when that is unset. Here
    // rather than in the office bridge, since every command's options name it.
    static QString defaultProfileFolder()
    {
        QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
        if (cacheHome.isEmpty() || !QDir::isAbsolutePath(cacheHome)) {
            cacheHome = QDir::homePath() + QStringLiteral("/.cache");
        }
        return cacheHome + QStringLiteral("/deckwright/office-profile");
    }
    QString logFile() const { return m_options.logFile; }
    qint64 processId() const { return m_process.processId(); }

private:
    class PipeAutomation;

    // Makes the folder of the pipe and picks this run's name for the profile.
    void prepareNames();
    // Removes the pipe's folder, and the sockets an office that was killed left in /tmp.
    void removeNames();
    QString installationUrl() const;

    Options m_options;
    // The folder in /tmp that holds the pipe's socket, and the pipe's name as the office takes it.
    QString m_pipeFolder;
    QString m_pipeName;
    // This run's profile, inside profileFolder.
    QString m_installation;
    // Held while the office runs: two offices on one profile would merge into one.
    FileDescriptor m_profileLock;
    QProcess m_process;
    std::unique_ptr<LibreOfficeAutomation> m_office;
    std::unique_ptr<PipeAutomation> m_automation;
};

} // namespace deckwright
