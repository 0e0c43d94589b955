// How long decks of a 16 x 6-line plan take, each against its peer in the same run, runs
// alternating:
// - `deckwright --export deck.pptx`, written without an office, against pandoc making a .pptx of
//   the same plan file, with each one's peak memory and whether an office process was started;
// - `deckwright --check` of the same plan against `deckwright --export deck.pptx` (the check writes
//   that deck and reads it back, so its cost over the export is the reading and the checks);
// - `deckwright --export deck.pdf` against the office converting the template alone to PDF, both
//   from a cold office whose profile is already made.
//
// With --tables N, the first N sections also hold a pipe table of four columns and five rows
// below their points, which both programs make native tables of; with --notes, every section
// also has three lines of speaker notes.
//
// With --baseline PROGRAM (an earlier build of deckwright, with its templates beside it), also
// `deckwright --version` and `--export deck.pptx` of this build against that one, alternating.
//
//   build/bin/deck_export_bench [--runs N] [--direct-runs N] [--tables N [--charts]] [--notes]
//                               [--baseline PROGRAM]      (--runs 0 leaves out the office)

#include "BenchOptions.h"
#include "plan/PlanFile.h"
#include "plan/PlanSections.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace deckwright;

namespace {

const QString kOffice = QStringLiteral("/usr/lib/libreoffice/program/soffice");

struct Measured
{
    double ms = -1; // -1 when the program failed
    // User and system time: unlike the wall time, hardly changed by other work on the machine.
    double cpuMs = 0;
    long peakKb = 0;
    bool startedOffice = false;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program to its end, its output thrown away: the time it took, its peak resident memory
// (with that of the children it waited for), and whether a child of it was an office.
Measured measured(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment)
{
    std::vector<QByteArray> strings{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        strings.push_back(argument.toLocal8Bit());
    }
    const qsizetype argumentCount = qsizetype(strings.size());
    for (const QString& variable : environment.toStringList()) {
        strings.push_back(variable.toLocal8Bit());
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (qsizetype i = 0; i < qsizetype(strings.size()); ++i) {
        (i < argumentCount ? argv : envp).push_back(strings[size_t(i)].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    Measured result;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(pid);
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        for (const QByteArray& child : readFile(children).split(' ')) {
            if (!child.trimmed().isEmpty() &&
                readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())))
                    .startsWith("soffice")) {
                result.startedOffice = true;
            }
        }
        ::usleep(500);
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return result;
    }
    result.ms = ms;
    result.peakKb = usage.ru_maxrss;
    result.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return result;
}

// Times `runs` runs of each command, alternating, after one untimed run of each.
std::vector<std::vector<Measured>> alternating(int runs,
                                               const std::vector<std::pair<QString, QStringList>>& commands,
                                               const QProcessEnvironment& environment)
{
    std::vector<std::vector<Measured>> results(commands.size());
    for (int run = -1; run < runs; ++run) {
        for (size_t i = 0; i < commands.size(); ++i) {
            const Measured one = measured(commands[i].first, commands[i].second, environment);
            if (one.ms < 0) {
                return {};
            }
            if (run >= 0) {
                results[i].push_back(one);
            }
        }
    }
    return results;
}

void report(QTextStream& out, const char* label, const std::vector<Measured>& runs)
{
    std::vector<double> times;
    std::vector<double> cpu;
    long peak = 0;
    int offices = 0;
    for (const Measured& run : runs) {
        times.push_back(run.ms);
        cpu.push_back(run.cpuMs);
        peak = std::max(peak, run.peakKb);
        offices += run.startedOffice ? 1 : 0;
    }
    out << QString::fromLatin1(label).leftJustified(40) << "median "
        << QString::number(bench::median(times), 'f', 1) << " ms, best "
        << QString::number(*std::min_element(times.begin(), times.end()), 'f', 1) << " ms, CPU "
        << QString::number(bench::median(cpu), 'f', 1) << " ms, peak memory "
        << QString::number(double(peak) / 1024, 'f', 1) << " MB, runs with an office " << offices << '\n';
}

double medianTime(const std::vector<Measured>& runs, double Measured::*figure = &Measured::ms)
{
    std::vector<double> values;
    for (const Measured& run : runs) {
        values.push_back(run.*figure);
    }
    return bench::median(values);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = bench::intOption(app.arguments(), QStringLiteral("--runs"), 5);
    const int tables = bench::intOption(app.arguments(), QStringLiteral("--tables"), 0);
    const bool charts = app.arguments().contains(QStringLiteral("--charts"));
    const bool notes = app.arguments().contains(QStringLiteral("--notes"));
    const qsizetype baselineAt = app.arguments().indexOf(QStringLiteral("--baseline"));
    const QString baseline = baselineAt > 0 ? app.arguments().value(baselineAt + 1) : QString();
    QTemporaryDir folder;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/deckwright");
    const QString templateFile =
        QCoreApplication::applicationDirPath() + QStringLiteral("/marketing_plan.pptx");

    Plan plan{QStringLiteral("Orbit Kettle"), QStringLiteral("Launch plan"), {}};
    for (const PlanSection& section : PlanSections::all()) {
        QStringList lines;
        for (int line = 0; line < 6; ++line) {
            lines << (line % 2 == 0 ? QStringLiteral("Point %1 of %2 with a few more words")
                                          .arg(line)
                                          .arg(section.caption)
                                    : QStringLiteral("- sub-point %1 of the point above").arg(line));
        }
        if (section.index + (section.strip == PlanStrip::First ? 0 : PlanSections::kSectionsPerStrip) <
            tables) {
            lines << QStringLiteral("| Item | Supplier | Units | Cost |")
                  << QStringLiteral("|:---|:---:|---:|---:|");
            for (int row = 1; row <= 4; ++row) {
                lines << QStringLiteral("| Part %1 of %2 | Maker %1 | %3 | %4.50 |")
                             .arg(row)
                             .arg(section.caption)
                             .arg(row * 100)
                             .arg(row * 7);
            }
            // With --charts the first three tables ask to be a column chart, a line chart and a
            // timeline; pandoc, which knows no chart line, makes tables of them and a point.
            const int index =
                section.index + (section.strip == PlanStrip::First ? 0 : PlanSections::kSectionsPerStrip);
            if (charts && index < 3) {
                lines << QStringLiteral("Chart: %1").arg(QStringList{"column", "line", "timeline"}.at(index));
            }
        }
        plan.statements[section.key] = lines.join(QStringLiteral("\r\n"));
        if (notes) {
            plan.notes[section.notesKey] = QStringLiteral("Say why %1 matters.\r\nPause for questions.\r\n"
                                                          "Hand over to the next speaker.")
                                               .arg(section.caption);
        }
    }
    const QString planFile = folder.filePath(QStringLiteral("plan.md"));
    QFile file(planFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(PlanFile::write(plan)) < 0) {
        return 1;
    }
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    QTextStream out(stdout);
    out << "plan: 16 sections x 6 lines (points and sub-points)";
    if (tables > 0) {
        out << ", " << tables << " of them also with a table of 4 columns x 5 rows";
    }
    if (charts && tables > 0) {
        out << "; the first two tables shown as charts, the third as a timeline";
    }
    if (notes) {
        out << "; every section with 3 lines of speaker notes";
    }
    out << '\n';

    // A .pptx without an office, against pandoc on the same plan file.
    const int directRuns = bench::intOption(app.arguments(), QStringLiteral("--direct-runs"), 21);
    const std::vector<std::vector<Measured>> direct =
        alternating(directRuns,
                    {{program,
                      {QStringLiteral("--export"), folder.filePath(QStringLiteral("direct.pptx")),
                       QStringLiteral("--plan"), planFile}},
                     {QStringLiteral("pandoc"),
                      {planFile, QStringLiteral("-o"), folder.filePath(QStringLiteral("pandoc.pptx"))}}},
                    environment);
    if (direct.empty()) {
        return 1;
    }
    out << "runs: " << directRuns << " each, alternating\n";
    report(out, "deckwright --export deck.pptx", direct[0]);
    report(out, "pandoc plan.md -o deck.pptx", direct[1]);
    out << QStringLiteral("ratio (median)").leftJustified(40)
        << QString::number(medianTime(direct[0]) / medianTime(direct[1]), 'f', 2) << "x, CPU "
        << QString::number(medianTime(direct[0], &Measured::cpuMs) / medianTime(direct[1], &Measured::cpuMs),
                           'f', 2)
        << "x\n";

    if (!baseline.isEmpty()) {
        const QStringList exportArguments{QStringLiteral("--export"),
                                          folder.filePath(QStringLiteral("direct.pptx")),
                                          QStringLiteral("--plan"), planFile};
        const std::vector<std::vector<Measured>> versions =
            alternating(directRuns,
                        {{program, {QStringLiteral("--version")}},
                         {baseline, {QStringLiteral("--version")}},
                         {program, exportArguments},
                         {baseline, exportArguments}},
                        environment);
        if (versions.empty()) {
            return 1;
        }
        out << "against " << baseline << ", " << directRuns << " runs each, alternating\n";
        report(out, "deckwright --version", versions[0]);
        report(out, "baseline --version", versions[1]);
        out << QStringLiteral("ratio (median)").leftJustified(40)
            << QString::number(medianTime(versions[0]) / medianTime(versions[1]), 'f', 2) << "x, CPU "
            << QString::number(medianTime(versions[0], &Measured::cpuMs) /
                                   medianTime(versions[1], &Measured::cpuMs),
                               'f', 2)
            << "x\n";
        report(out, "deckwright --export deck.pptx", versions[2]);
        report(out, "baseline --export deck.pptx", versions[3]);
        out << QStringLiteral("ratio (median)").leftJustified(40)
            << QString::number(medianTime(versions[2]) / medianTime(versions[3]), 'f', 2) << "x, CPU "
            << QString::number(medianTime(versions[2], &Measured::cpuMs) /
                                   medianTime(versions[3], &Measured::cpuMs),
                               'f', 2)
            << "x\n";
    }

    const std::vector<std::vector<Measured>> check =
        alternating(directRuns,
                    {{program, {QStringLiteral("--check"), QStringLiteral("--plan"), planFile}},
                     {program,
                      {QStringLiteral("--export"), folder.filePath(QStringLiteral("direct.pptx")),
                       QStringLiteral("--plan"), planFile}}},
                    environment);
    if (check.empty()) {
        return 1;
    }
    report(out, "deckwright --check", check[0]);
    report(out, "deckwright --export deck.pptx", check[1]);
    out << QStringLiteral("ratio (median)").leftJustified(40)
        << QString::number(medianTime(check[0]) / medianTime(check[1]), 'f', 2) << "x, CPU "
        << QString::number(medianTime(check[0], &Measured::cpuMs) / medianTime(check[1], &Measured::cpuMs),
                           'f', 2)
        << "x\n";
    if (runs <= 0) {
        return 0;
    }

    // A .pdf through a cold office, against the office converting the template alone; one untimed
    // run of each makes its profile, so every timed run starts a cold office on a profile that
    // exists, as every export after the first does.
    const QStringList convertArguments{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(folder.filePath(QStringLiteral("convert-profile")))
                .toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        folder.filePath(QStringLiteral("converted")),
        templateFile};
    const std::vector<std::vector<Measured>> office =
        alternating(runs,
                    {{program,
                      {QStringLiteral("--export"), folder.filePath(QStringLiteral("deck.pdf")),
                       QStringLiteral("--plan"), planFile}},
                     {kOffice, convertArguments}},
                    environment);
    if (office.empty()) {
        return 1;
    }
    out << "runs: " << runs << " each, alternating, cold office, profile present\n";
    report(out, "deckwright --export deck.pdf", office[0]);
    report(out, "soffice --convert-to pdf", office[1]);
    out << QStringLiteral("ratio (median)").leftJustified(40)
        << QString::number(medianTime(office[0]) / medianTime(office[1]), 'f', 2) << "x\n";
    return 0;
}
