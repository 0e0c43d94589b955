#include "generator/TextPlacement.h"

#include "generator/Pause.h"
#include "generator/StatementMarkdown.h"
#include "shell/ErrorReport.h"
#include "shell/StepGuard.h"

#include <utility>

namespace deckwright::LessonPlan {
namespace {

constexpr float kClosingPauseSeconds = 0.5f;
const QString kLineEnd = QStringLiteral("\r\n");
const QString kSubPointPrefix = QStringLiteral("\t");

LineKindTest& lineKindTest()
{
    static LineKindTest test;
    return test;
}

} // namespace

bool isSubPointLine(const QString& line)
{
    // Only the space character counts as padding; a TAB before the dash makes a point.
    for (const QChar c : line) {
        if (c != QLatin1Char(' ')) {
            return c == QLatin1Char('-');
        }
    }
    return false;
}

void setLineKindTest(LineKindTest test)
{
    lineKindTest() = std::move(test);
}

void updateText(const QStringList& lines, const std::shared_ptr<om::TextRange>& textRange)
{
    updateText(lines, textRange, 1.0f);
}

void updateText(const QStringList& lines, const std::shared_ptr<om::TextRange>& textRange, float scale)
{
    StepGuard guard(kLocationUpdateText);
    int p = 0;
    std::shared_ptr<om::TextRange> range;

    const auto whole = [&] { return om::required(range, "The text range is not available."); };
    // The range at p: with length -1 the one character at p, or none while the text is empty.
    const auto rangeAt = [&](int length) {
        return om::required(whole()->characters(p, length), "The text range is not available.");
    };

    guard.step(100, [&] { p = 1; });
    guard.step(102, [&] { range = textRange; });
    guard.step(104, [&] {
        const auto frame = om::required(whole()->parent(), "The text frame is not available.");
        const auto shape = om::required(frame->parent(), "The shape is not available.");
        om::required(shape->parent(), "The slide is not available.")->select();
    });
    guard.step(106, [&] { whole()->setText(QString()); });

    // Bold and italic stretches of the line written at p, `offset` characters into it. The first
    // line starts at p itself; every later one after the paragraph break that p stands on.
    const auto emphasise = [&](const ShownLine& shown, int offset) {
        const int lineStart = p == 1 ? 1 : p + 1;
        for (const EmphasisRun& run : shown.emphasis) {
            const auto stretch = om::required(whole()->characters(lineStart + offset + run.start, run.length),
                                              "The text range is not available.");
            if (run.bold) {
                stretch->setFontBold(true);
            }
            if (run.italic) {
                stretch->setFontItalic(true);
            }
        }
    };

    // Formatting goes onto the paragraph at p before the line is written there, so that the line
    // takes that formatting; p then moves to the end of the text as it now reads.
    for (const QString& line : lines) {
        // The line as the slide shows it: Markdown's list marks and emphasis marks are drawn as
        // bullets, numbers and type, not written out.
        ShownLine shown;
        shown.text = line;
        const bool subPoint = guard.test(110, [&] {
            shown = readStatementLine(line);
            const LineKindTest& test = lineKindTest();
            return test ? test(line) : shown.kind == LineKind::SubPoint;
        });
        const int length = int(shown.text.length());
        if (subPoint) {
            guard.step(112, [&] { rangeAt(-1)->setBulletVisible(false); });
            guard.step(114, [&] { rangeAt(-1)->setText(kSubPointPrefix + shown.text + kLineEnd); });
            // The TAB and every character of the line.
            guard.step(116, [&] {
                rangeAt(length + 1)->setFontSize(kSubPointFontSize * scale);
                emphasise(shown, 1);
            });
        } else {
            // An empty line is an empty paragraph, with no bullet drawn for it.
            const bool bulleted = shown.kind != LineKind::Empty;
            const bool numbered = shown.kind == LineKind::NumberedPoint;
            guard.step(118, [&] { rangeAt(-1)->setBulletVisible(bulleted); });
            if (bulleted) {
                guard.step(120, [&] {
                    rangeAt(-1)->setBulletType(numbered ? om::BulletType::Numbered
                                                        : om::BulletType::Unnumbered);
                    if (numbered) {
                        rangeAt(-1)->setBulletStyle(shown.numberStyle);
                    }
                });
            }
            guard.step(122, [&] { rangeAt(-1)->setText(shown.text + kLineEnd); });
            guard.step(124, [&] {
                rangeAt(length)->setFontSize(kPointFontSize * scale);
                emphasise(shown, 0);
            });
        }
        guard.step(126, [&] { p = int(whole()->text().length()); });
    }

    guard.step(128, [&] { range.reset(); });
    guard.step(130, [&] { Pause(kClosingPauseSeconds); });
}

} // namespace deckwright::LessonPlan
