// Times a keystroke in a statement of 10,000 lines, from the key press until the statement box
// has painted it, with spelling on and, in the same run for comparison, with spelling off. Two
// real main windows, each with a private store of its own, take the keystrokes in turn, so
// that other work on the machine slows both alike; each keystroke also pays for storing the
// whole statement, as typing does. Also prints how long the first check of all lines took
// after the section was shown. Needs a display (run under xvfb-run). With --tables 1, half the
// lines are pipe tables (a header, its delimiter row, three rows, in every ten lines) and the
// keys are typed into a table's header, whose lines are drawn in a fixed-width font.
//   spelling_keystroke_bench [--keys 300] [--lines 10000] [--tables 0|1]

#include "BenchOptions.h"
#include "editor/ui/Form1.h"
#include "plan/Plan.h"
#include "plan/PlanSections.h"
#include "shell/SettingsStore.h"
#include "spelling/SpellChecker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cstdio>
#include <memory>

using namespace deckwright;

namespace {

// Prose with a misspelt word on every seventh line, so there is something to underline.
QString longStatement(int lines, bool tables)
{
    const QStringList table{QStringLiteral("| Part | Supplier | Cost |"), QStringLiteral("|---|:---:|---:|"),
                            QStringLiteral("| Shade | Glassworks | 12.40 |"),
                            QStringLiteral("| Base | Foundry | 18.10 |"),
                            QStringLiteral("| Box | Cartonia | 1.90 |")};
    const QStringList prose{QStringLiteral("Our customers want a kettle that boils quickly and quietly"),
                            QStringLiteral("- Reach busy home cooks through cooking shows and magazines"),
                            QStringLiteral("\t- Price it below the leading brand by a tenth"),
                            QStringLiteral("Partners recieve samples before the launch event"),
                            QStringLiteral("- Measure success by orders in the first quarter"),
                            QStringLiteral("The Orbit Kettle ships in recycled packaging"),
                            QStringLiteral("\t- Retailers get a display stand and teh leaflets")};
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        text.append(tables && i % 10 < 5 ? table[i % 10] : prose[i % prose.size()]);
    }
    return text.join(QStringLiteral("\r\n"));
}

// Counts the paintings of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// Lets the window work until its box has not painted for `quiet` milliseconds; returns how long
// that took, the quiet time not counted.
double settle(QWidget* viewport, int quiet)
{
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceLastPaint;
    sinceLastPaint.start();
    int seen = -1;
    double lastPaint = 0;
    while (sinceLastPaint.elapsed() < quiet) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counter.paints != seen) {
            seen = counter.paints;
            lastPaint = double(total.nsecsElapsed()) / 1e6;
            sinceLastPaint.restart();
        }
    }
    viewport->removeEventFilter(&counter);
    return lastPaint;
}

// One window with its store, showing the long statement, the caret in its middle line.
struct Typist
{
    Typist(const QString& folder, int lines, bool spelling, bool tables)
        : store(folder + QStringLiteral("/settings.sqlite")), window(store)
    {
        const auto put = [this](const QString& key, const QString& value) {
            store.SaveSetting(kApplicationName, kProductTitle, key, value);
        };
        put(QStringLiteral("ShowAgain"), QStringLiteral("1"));
        put(kProductNameKey, QStringLiteral("Orbit Kettle"));
        put(PlanSections::key(PlanStrip::First, 4), longStatement(lines, tables));
        window.LoadMarketPlan();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "spelling_keystroke_bench: the window did not show\n");
        }
        box = window.findChild<QPlainTextEdit*>(QStringLiteral("txtFirstStatement"));
        box->setTextCursor(
            QTextCursor(box->document()->findBlockByNumber(box->document()->blockCount() / 2)));
        box->centerCursor();
        box->setFocus();
        box->viewport()->installEventFilter(&painted);
        if (spelling) {
            SpellingSetup setup = SpellingSetup::forUser(store.filePath(), {});
            setup.language = QStringLiteral("en_US.UTF-8");
            QSignalSpy ready(&window, &Form1::spellingReady);
            QElapsedTimer clock;
            clock.start();
            window.startSpelling(setup);
            ready.wait(10000);
            const double loaded = double(clock.nsecsElapsed()) / 1e6;
            firstCheck = loaded + settle(box->viewport(), 500);
        } else {
            settle(box->viewport(), 500);
        }
    }

    void type(QChar key)
    {
        const int before = painted.paints;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(box, key.toLatin1());
        while (painted.paints == before) {
            QCoreApplication::processEvents();
        }
        keys.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    SettingsStore store;
    Form1 window;
    QPlainTextEdit* box = nullptr;
    PaintCounter painted;
    std::vector<double> keys;
    double firstCheck = 0;
};

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int keys = bench::intOption(arguments, QStringLiteral("--keys"), 300);
    const int lines = bench::intOption(arguments, QStringLiteral("--lines"), 10000);
    const bool tables = bench::intOption(arguments, QStringLiteral("--tables"), 0) != 0;
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("off"));
    QDir(folder.path()).mkpath(QStringLiteral("on"));
    Typist off(folder.filePath(QStringLiteral("off")), lines, false, tables);
    Typist on(folder.filePath(QStringLiteral("on")), lines, true, tables);

    std::printf(
        "statement: %d lines%s; %d keystrokes each, typed in its middle line, the two windows in turn\n",
        lines, tables ? " (half of them tables)" : "", keys);
    const QString typed = QStringLiteral("a mesage recieved ");
    for (int i = 0; i < keys; ++i) {
        off.type(typed[i % typed.size()]);
        on.type(typed[i % typed.size()]);
    }
    for (const auto& [name, typist] : {std::pair{"spelling off", &off}, std::pair{"spelling on ", &on}}) {
        std::printf("%s  keystroke to repaint: median %.2f ms, p90 %.2f ms, max %.2f ms\n", name,
                    bench::median(typist->keys), percentile(typist->keys, 0.9),
                    *std::max_element(typist->keys.begin(), typist->keys.end()));
    }
    std::printf("on minus off, median:  %+.2f ms; target: at most 16 ms with spelling on: %s\n",
                bench::median(on.keys) - bench::median(off.keys),
                bench::median(on.keys) <= 16 ? "met" : "not met");
    std::printf("spelling on: dictionary loaded and all %d lines checked %.0f ms after start\n", lines,
                on.firstCheck);
    return 0;
}
