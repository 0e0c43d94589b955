// Start-up benchmark: how long Deckwright takes from being started until its main window is
// shown, and how much memory it uses at most, beside the same figures for a program that only
// shows an empty Qt window. Both run alternately, with the splash turned off in a private
// settings store. Needs a display (run under xvfb-run).
//   startup_bench [runs]

#include "shell/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Run
{
    double milliseconds = 0;
    long peakKilobytes = 0;
    bool ok = false;
};

Run runOnce(const std::string& program)
{
    Run run;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench: no DISPLAY; run it under xvfb-run\n");
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    {
        deckwright::SettingsStore store(deckwright::SettingsStore::defaultFilePath());
        store.SaveSetting(deckwright::kApplicationName, deckwright::kProductTitle,
                          QStringLiteral("ShowAgain"), QStringLiteral("1"));
    }
    qputenv("DECKWRIGHT_EXIT_WHEN_SHOWN", "1");
    // About one start in a hundred visits the maker's web page. Hide the desktop from the
    // browser launcher and name a browser that does nothing, so the runs open no browser.
    for (const char* hint : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"}) {
        qunsetenv(hint);
    }
    qputenv("BROWSER", "true");

    const std::string programs[2] = {DECKWRIGHT_PROGRAM, MINIMAL_WINDOW_PROGRAM};
    std::vector<double> times[2];
    std::vector<double> memory[2];
    // One unmeasured start each warms the file cache.
    runOnce(programs[0]);
    runOnce(programs[1]);
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const Run run = runOnce(programs[p]);
            if (!run.ok) {
                std::fprintf(stderr, "startup_bench: %s did not end cleanly\n", programs[p].c_str());
                return 1;
            }
            times[p].push_back(run.milliseconds);
            memory[p].push_back(double(run.peakKilobytes));
        }
    }
    const double deckwrightTime = median(times[0]);
    const double minimalTime = median(times[1]);
    const double deckwrightMemory = median(memory[0]);
    const double minimalMemory = median(memory[1]);
    std::printf("runs each:                 %d\n", runs);
    std::printf("deckwright start to shown: median %.1f ms, peak memory %.0f KB\n", deckwrightTime,
                deckwrightMemory);
    std::printf("minimal Qt window:         median %.1f ms, peak memory %.0f KB\n", minimalTime,
                minimalMemory);
    std::printf("ratio time:                %.2f (target at most 1.5)\n", deckwrightTime / minimalTime);
    std::printf("ratio memory:              %.2f (target at most 1.5)\n", deckwrightMemory / minimalMemory);
    return 0;
}
