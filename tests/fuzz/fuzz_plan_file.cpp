#include "plan/PlanFile.h"
#include "plan/PlanTable.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

using namespace deckwright;

// Any bytes, read as a plan file: whatever reads as a plan must be written and read back as the
// same plan, and written again as the same bytes, so the writer's escaping and the reader agree
// on every input. Each statement's tables are read too: every line must land in exactly one run
// and every row must hold a cell per column. A file that is refused is fine; a crash, a sanitizer
// report, a plan that changes on the way or a line lost from the tables is a finding.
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
    for (const auto& [key, statement] : plan.statements) {
        const QStringList lines = statement.split(QStringLiteral("\r\n"));
        qsizetype next = 0;
        for (const StatementBlock& block : PlanTables::blocks(lines)) {
            if (block.firstLine != next) {
                std::abort();
            }
            if (block.kind == StatementBlock::Kind::Points) {
                next += block.lines.size();
                continue;
            }
            const PlanTable& table = block.table;
            for (const QStringList& row : table.rows) {
                if (row.size() != table.columnCount() || table.alignments.size() != table.columnCount()) {
                    std::abort();
                }
            }
            next += table.lineCount;
        }
        if (next != lines.size()) {
            std::abort();
        }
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
