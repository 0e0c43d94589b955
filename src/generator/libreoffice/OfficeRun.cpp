/*
 * Puts a HeadlessOffice behind the OfficeRun interface, each override forwarding straight to it,
 * and exports a single C function that creates one.
 */
#include "generator/libreoffice/OfficeRun.h"

namespace deckwright {
namespace {

class HeadlessOfficeRun final : public OfficeRun
{
public:
    explicit HeadlessOfficeRun(const HeadlessOffice::Options& options) : m_office(options) {}

    void start() override { m_office.start(); }
    om::Automation& automation() override { return m_office.automation(); }
    void savePresentation(const QString& fileName, DeckFormat format, const DeckSaveOptions& options) override
    {
        m_office.savePresentation(fileName, format, options);
    }
    void stop() override { m_office.stop(); }
    QString logFile() const override { return m_office.logFile(); }
    qint64 processId() const override { return m_office.processId(); }

private:
    HeadlessOffice m_office;
};

} // namespace
} // namespace deckwright

// extern "C" with default visibility keeps the symbol unmangled and exported, so a loader can find
// it by the name deckwright_new_office; the office comes back unstarted.
extern "C" __attribute__((visibility("default"))) deckwright::OfficeRun*
deckwright_new_office(const deckwright::HeadlessOffice::Options* options)
{
    return new deckwright::HeadlessOfficeRun(*options);
}
