// How long `deckwright --export deck.pdf` takes for a 16 x 6-line plan, against the office
// converting the template alone to PDF, both timed in the same run from a cold office whose
// profile is already made.
//
//   build/bin/deck_export_bench [--runs N]

#include "BenchOptions.h"
#include "plan/PlanFile.h"
#include "plan/PlanSections.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <cstdio>

using namespace deckwright;

namespace {

const QString kOffice = QStringLiteral("/usr/lib/libreoffice/program/soffice");

// Runs a program to its end; the milliseconds it took, or -1 when it failed.
double timed(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), process.readAll().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = bench::intOption(app.arguments(), QStringLiteral("--runs"), 5);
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
        plan.statements[section.key] = lines.join(QStringLiteral("\r\n"));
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
    const QStringList exportArguments{QStringLiteral("--export"), folder.filePath(QStringLiteral("deck.pdf")),
                                      QStringLiteral("--plan"), planFile};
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

    // One untimed run of each makes its profile, so every timed run starts a cold office on a
    // profile that exists, as every export after the first does.
    if (timed(program, exportArguments, environment) < 0 ||
        timed(kOffice, convertArguments, environment) < 0) {
        return 1;
    }
    std::vector<double> exports;
    std::vector<double> conversions;
    for (int run = 0; run < runs; ++run) {
        exports.push_back(timed(program, exportArguments, environment));
        conversions.push_back(timed(kOffice, convertArguments, environment));
    }
    const double exportMedian = bench::median(exports);
    const double convertMedian = bench::median(conversions);
    QTextStream out(stdout);
    out << "runs: " << runs << " (16 sections x 6 lines, cold office, profile present)\n";
    out << "deckwright --export deck.pdf   median " << qRound(exportMedian) << " ms, best "
        << qRound(*std::min_element(exports.begin(), exports.end())) << " ms\n";
    out << "soffice --convert-to pdf       median " << qRound(convertMedian) << " ms, best "
        << qRound(*std::min_element(conversions.begin(), conversions.end())) << " ms\n";
    out << "ratio (median)                 " << QString::number(exportMedian / convertMedian, 'f', 2)
        << "x\n";
    return 0;
}
