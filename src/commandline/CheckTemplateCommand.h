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
// prints on `out` one line per gap (TemplateCheck::gaps). Returns kExitFits, kExitDoesNotFit, or
// kExitUnreadable for a file that is missing, of another type, or no presentation; says why on err.
int run(const QString& file, const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err);

} // namespace CheckTemplateCommand
} // namespace deckwright
