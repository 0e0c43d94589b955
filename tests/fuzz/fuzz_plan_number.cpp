#include "plan/PlanChart.h"
#include "plan/PlanNumber.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace deckwright;

// Any bytes, read as a table cell and as a chart line. A number read must be finite and read the
// same with spaces around it; a chart line either names a known kind or says why not. A crash, a
// sanitizer report or a broken rule is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<PlanNumber> number = PlanNumbers::read(text);
    if (number) {
        const std::optional<PlanNumber> spaced = PlanNumbers::read(u' ' + text + u' ');
        if (!std::isfinite(number->value) || number->decimals < 0 || !spaced ||
            spaced->value != number->value || spaced->percent != number->percent) {
            std::abort();
        }
    }
    QString problem;
    const std::optional<ChartRequest> request = PlanCharts::request(text, &problem);
    if (request.has_value() == !problem.isEmpty()) {
        std::abort();
    }
    if (request) {
        // A one-column table of the cell: read for the kind asked, whatever the outcome.
        PlanCharts::read(*request, {QStringLiteral("When"), QStringLiteral("Value")}, {{text, text}});
    }
    return 0;
}
