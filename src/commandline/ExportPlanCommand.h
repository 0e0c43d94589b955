#pragma once

#include "plan/Plan.h"

#include <QString>

class QIODevice;
class QTextStream;

namespace deckwright {

class SettingsStore;

// `--export-plan FILE`: the stored plan as a plan file.
namespace ExportPlanCommand {

// Writes the stored plan as a plan file to `destination`, which appears whole or not at all, or
// to `standardOutput` when destination is "-".
int run(const SettingsStore& store, const QString& destination, QIODevice& standardOutput, QTextStream& err);

// Writes `plan` as a plan file, the same way.
int run(const Plan& plan, const QString& destination, QIODevice& standardOutput, QTextStream& err);

} // namespace ExportPlanCommand
} // namespace deckwright
