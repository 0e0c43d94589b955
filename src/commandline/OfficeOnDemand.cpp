/*
 * Gives a command a headless office without linking the office code into every build. When the
 * bridge is linked in, the weak symbol resolves and is called. Otherwise the office library is
 * loaded and the same factory is looked up by name. When both fail, the result is an office whose
 * every use fails with the reason.
 */
#include "commandline/OfficeOnDemand.h"

#include "shell/PrivateLibrary.h"

// Defined where the office bridge is linked in (the tests, the office library); null elsewhere.
extern "C" deckwright::OfficeRun* deckwright_new_office(const deckwright::HeadlessOffice::Options* options)
    __attribute__((weak));

namespace deckwright {
namespace {

// Start, automation and saving throw the load failure as an AutomationError, so callers handle it
// as an office that failed to start. Stopping does nothing, and there is no log and no process id.
class UnloadableOffice final : public OfficeRun
{
public:
    explicit UnloadableOffice(const QString& why) : m_why(why.toStdString()) {}

    void start() override { throw om::AutomationError(m_why); }
    om::Automation& automation() override { throw om::AutomationError(m_why); }
    void savePresentation(const QString&, DeckFormat, const DeckSaveOptions&) override
    {
        throw om::AutomationError(m_why);
    }
    void stop() override {}
    QString logFile() const override { return {}; }
    qint64 processId() const override { return 0; }

private:
    std::string m_why;
};

} // namespace

std::unique_ptr<OfficeRun> headlessOffice(const HeadlessOffice::Options& options)
{
    NewOffice make = &deckwright_new_office;
    if (!make) {
        // Static, so the library is loaded on the first call and kept for the rest of the program;
        // later calls reuse it and its why().
        static PrivateLibrary library("office");
        make = reinterpret_cast<NewOffice>(library.function("deckwright_new_office"));
        if (!make) {
            return std::make_unique<UnloadableOffice>(
                QStringLiteral("LibreOffice cannot be used: %1").arg(library.why()));
        }
    }
    // The caller owns whatever the factory returns.
    return std::unique_ptr<OfficeRun>(make(&options));
}

} // namespace deckwright
