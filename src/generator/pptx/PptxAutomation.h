#pragma once

#include "generator/ObjectModel.h"

#include <QString>
#include <memory>

namespace deckwright {

namespace pptx {
class PptxPackage;
}

// The object model over a presentation file itself, with no office at all: opening reads the
// .pptx package into memory, the text placement writes into the shapes' text there, and
// savePresentation() writes the file. Nothing is shown, so selecting a slide, showing the
// program and clearing a selection do nothing. Made for decks written from the command line,
// where nobody watches the slides fill.
class PptxAutomation : public om::Automation
{
public:
    PptxAutomation();
    ~PptxAutomation() override;

    std::shared_ptr<om::Application> create() override;
    std::shared_ptr<om::Application> attach() override;
    bool isInstalled() const override { return true; }
    bool isRunningForUser() const override { return false; }
    QString displayName() const override;
    QString runningName() const override;
    bool startedByLastCreate() const override { return false; }

    // Writes the presentation opened last, filled as it is now, to fileName, replacing what is
    // there once the new file is complete. The file it was opened from must still be in place.
    // Throws om::AutomationError.
    void savePresentation(const QString& fileName);

    // Whether a template can be filled without an office; when not, `why` says what stands in
    // the way (not a .pptx, not readable, slides or shapes the generator needs missing).
    static bool canFill(const QString& templatePath, QString* why);

    class Application;

private:
    std::shared_ptr<Application> m_application;
};

} // namespace deckwright
