#pragma once

#include "generator/libreoffice/HeadlessOffice.h"

#include <QProcessEnvironment>
#include <QString>

class QTextStream;

namespace deckwright {

// `--use-template FILE|NAME`: which template every later deck is made from
// (generator/TemplateChoice.h).
namespace UseTemplateCommand {

// A shipped template's name ("default", "light"), or a file that must first pass the check, of
// which a private copy is kept. A file that does not fit is refused with the check's lines and
// its exit status, and the choice stays as it was.
int run(const QString& fileOrName, const QString& programFolder, const QProcessEnvironment& environment,
        const HeadlessOffice::Options& office, QTextStream& out, QTextStream& err);

} // namespace UseTemplateCommand
} // namespace deckwright
