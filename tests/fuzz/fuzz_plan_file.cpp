#include "plan/PlanFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

using namespace deckwright;

// Any bytes, read as a plan file: whatever reads as a plan must be written and read back as the
// same plan, and written again as the same bytes, so the writer's escaping and the reader agree
// on every input. A file that is refused is fine; a crash, a sanitizer report or a plan that
// changes on the way is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    Plan plan;
    try {
        plan = PlanFile::read(file);
    } catch (const PlanFileError&) {
        return 0;
    }
    const QByteArray written = PlanFile::write(plan);
    try {
        if (PlanFile::read(written) == plan && PlanFile::write(PlanFile::read(written)) == written) {
            return 0;
        }
    } catch (const PlanFileError&) {
    }
    std::abort();
}
