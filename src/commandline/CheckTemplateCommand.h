#pragma once

#include "generator/libreoffice/HeadlessOffice.h"

#include <QString>

class QTextStream;

namespace deckwright {

// `--check-template FILE`: whether a file holds what the generator fills.
namespace CheckTemplateCommand {

constexpr int kExitFits = 0;
constexpr int kExitDoesNotFit = 1;
constexpr int kExitUnreadable = 2;

// Opens `file` in a headless office of Deckwright's own, as a run opens its template, and
// prints on `out` one line per gap (TemplateCheck::gaps) and one per link to a file or address
// outside the template. Returns kExitFits, kExitDoesNotFit, or kExitUnreadable for a file that
// is missing, of another type, no presentation, or refused for the reader's safety (too large,
// too deep, entries that could hurt: see pptx/PackageBudget.h), which no office is given; says
// why on err. Messages name the file `shownAs` when given (the user's file, for a private copy).
int run(const QString& file, const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err,
        const QString& shownAs = QString());

} // namespace CheckTemplateCommand
} // namespace deckwright
