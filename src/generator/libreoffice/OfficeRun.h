#pragma once

#include "generator/libreoffice/HeadlessOffice.h"

namespace deckwright {

// A HeadlessOffice as the command line holds one. The command line does not link the office
// bridge: it takes its offices from the office library, which it loads only when a command
// needs an office, through this interface and the one C function below.
class OfficeRun
{
public:
    virtual ~OfficeRun() = default;
    virtual void start() = 0;
    virtual om::Automation& automation() = 0;
    virtual void savePresentation(const QString& fileName, DeckFormat format,
                                  const DeckSaveOptions& options) = 0;
    virtual void stop() = 0;
    virtual QString logFile() const = 0;
    virtual qint64 processId() const = 0;
};

// The office library's entry: a HeadlessOffice with the options, not yet started, for the caller
// to delete. Named "deckwright_new_office".
using NewOffice = OfficeRun* (*)(const HeadlessOffice::Options* options);

} // namespace deckwright
