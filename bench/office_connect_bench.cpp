// Reaches a running office the way the Generate command does (attach, then read its name)
// many times over and prints how long one such round takes and how many failed. Starts a
// headless office of its own.
//
//   office_connect_bench [--rounds N]

#include "BenchOptions.h"
#include "support/TestOffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace deckwright;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = deckwright::bench::intOption(app.arguments(), QStringLiteral("--rounds"), 1000);

    test::TestOffice office;
    if (!office.start()) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.error()));
        return 1;
    }
    const auto automation = office.automation();
    std::vector<double> times;
    int failures = 0;
    QString firstFailure;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        try {
            const auto application = automation->attach();
            if (application->name() != QLatin1String("LibreOffice")) {
                throw om::AutomationError(QStringLiteral("unexpected name"));
            }
        } catch (const std::exception& failure) {
            ++failures;
            if (firstFailure.isEmpty()) {
                firstFailure = QString::fromUtf8(failure.what());
            }
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("attach + name, %d rounds: median %.3f ms, p99 %.3f ms, failures %d%s%s\n", rounds,
                times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)], failures,
                failures ? " - first: " : "", qPrintable(firstFailure));
    return failures == 0 ? 0 : 2;
}
