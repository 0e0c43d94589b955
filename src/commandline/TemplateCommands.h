#pragma once

#include "generator/libreoffice/HeadlessOffice.h"

#include <QProcessEnvironment>
#include <QString>

class QTextStream;

namespace deckwright {

// The command-line commands about templates: whether a file holds what the generator fills, and
// which template every later deck is made from (generator/TemplateChoice.h).
namespace TemplateCommands {

constexpr int kExitFits = 0;
constexpr int kExitDoesNotFit = 1;
constexpr int kExitUnreadable = 2;

// Opens `file` in a headless office of Deckwright's own, as a run opens its template, and
// prints on `out` one line per gap (TemplateCheck::gaps). Returns kExitFits, kExitDoesNotFit, or
// kExitUnreadable for a file that is missing, of another type, or no presentation; says why on err.
int checkTemplate(const QString& file, const HeadlessOffice::Options& office, QTextStream& out,
                  QTextStream& err);

// `--use-template`: a shipped template's name ("default", "light"), or a file that must first
// pass the check, of which a private copy is kept. A file that does not fit is refused with the
// check's lines and its exit status, and the choice stays as it was.
int useTemplate(const QString& fileOrName, const QString& programFolder,
                const QProcessEnvironment& environment, const HeadlessOffice::Options& office,
                QTextStream& out, QTextStream& err);

} // namespace TemplateCommands
} // namespace deckwright
