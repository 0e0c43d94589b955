/*
 * Turns a statement's typed Markdown into what its slide shows. readStatementLine sorts a line by
 * its leading marker into a line kind, cuts the marker off and hands the rest to readEmphasis.
 * readEmphasis runs CommonMark's delimiter matching over a flat copy of the characters: marks that
 * make emphasis are hidden, and bold and italic stretches are recorded as begin and end counts,
 * then summed into runs over the text left shown. The two unrenderedMarkdown functions only report
 * headings, images and links, which the slide shows as typed, line by line and across a whole
 * plan.
 */
#include "generator/StatementMarkdown.h"

#include "generator/StatementLines.h"
#include "generator/TextPlacement.h"
#include "plan/PlanSections.h"

#include <QRegularExpression>
#include <QStringTokenizer>
#include <algorithm>
#include <array>
#include <vector>

namespace deckwright::LessonPlan {
namespace {

// The null character stands for the text's edges, so a run at the start or end of the text flanks
// as if whitespace stood there.
bool isBlank(QChar c)
{
    return c.isNull() || c.isSpace();
}

// Unicode symbols count as punctuation too for the flanking rules.
bool isPunctuation(QChar c)
{
    return c.isPunct() || c.isSymbol();
}

// One run of "*" or "_" characters that may open or close emphasis. Its characters still
// unmatched are flat[low, high); matches take them from the side that faces the emphasised text.
struct Delimiter
{
    QChar mark;
    int length = 0; // as typed
    int low = 0;
    int high = 0;
    bool canOpen = false;
    bool canClose = false;
    // Neighbours among the delimiters still in play, as indices into the vector; -1 at either end.
    // Matching unlinks entries rather than erasing them, so indices stay valid.
    int previous = -1;
    int next = -1;
    bool removed = false;
};

struct Character
{
    QChar c;
    bool hidden = false; // a mark that made emphasis
    // Where bold and italic stretches begin (+1) and end (-1), summed up once at the end, so that
    // deeply nested emphasis costs no more than flat.
    int boldChange = 0;
    int italicChange = 0;
};

// The stacks' lower bounds: an opener for a closer of this kind was already looked for below.
int boundIndex(const Delimiter& closer)
{
    // Twelve slots: star or underscore, whether the closer can also open, and its length modulo 3,
    // which are what the opener search tests. A star closer of length 2 that can also open gets 0
    // + 3 + 2 = 5.
    return (closer.mark == QLatin1Char('*') ? 0 : 6) + (closer.canOpen ? 3 : 0) + closer.length % 3;
}

} // namespace

QString readEmphasis(const QString& text, QList<EmphasisRun>* runs)
{
    std::vector<Character> flat;
    std::vector<Delimiter> delimiters;
    flat.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        // A backslash before a star, underscore or backslash puts that character into flat as
        // plain text, outside any delimiter run, and drops the backslash.
        if (c == QLatin1Char('\\') && (next == QLatin1Char('*') || next == QLatin1Char('_') || next == c)) {
            flat.push_back({next});
            i += 2;
            continue;
        }
        if (c != QLatin1Char('*') && c != QLatin1Char('_')) {
            flat.push_back({c});
            ++i;
            continue;
        }
        // end is one past the run of identical marks, so "**" is one run of length 2.
        qsizetype end = i;
        while (end < text.size() && text.at(end) == c) {
            ++end;
        }
        // What stands before the run as written: an escaped mark is punctuation too.
        const QChar before = i > 0 ? text.at(i - 1) : QChar();
        const QChar after = end < text.size() ? text.at(end) : QChar();
        // CommonMark's flanking: a left-flanking run is followed by a non-blank, and when that is
        // punctuation it must be preceded by a blank or punctuation; right-flanking mirrors this.
        const bool leftFlanking =
            !isBlank(after) && (!isPunctuation(after) || isBlank(before) || isPunctuation(before));
        const bool rightFlanking =
            !isBlank(before) && (!isPunctuation(before) || isBlank(after) || isPunctuation(after));
        Delimiter run;
        run.mark = c;
        run.length = int(end - i);
        // low and high index the run's marks in flat, pushed just below; they stay literal
        // characters until a match hides them.
        run.low = int(flat.size());
        run.high = run.low + run.length;
        if (c == QLatin1Char('*')) {
            run.canOpen = leftFlanking;
            run.canClose = rightFlanking;
        } else {
            // No emphasis from underscores inside a word, such as snake_case_names.
            run.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            run.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        for (qsizetype k = i; k < end; ++k) {
            flat.push_back({c});
        }
        // A run that can neither open nor close never enters the list and is shown as typed.
        if (run.canOpen || run.canClose) {
            run.previous = int(delimiters.size()) - 1;
            delimiters.push_back(run);
        }
        i = end;
    }
    // previous was set on each push; next is filled in here so the list links both ways.
    for (size_t d = 0; d + 1 < delimiters.size(); ++d) {
        delimiters[d].next = int(d + 1);
    }
    // Joins a delimiter's neighbours so walks skip it; its slot in the vector stays.
    const auto unlink = [&](int index) {
        Delimiter& gone = delimiters[size_t(index)];
        if (gone.previous >= 0) {
            delimiters[size_t(gone.previous)].next = gone.next;
        }
        if (gone.next >= 0) {
            delimiters[size_t(gone.next)].previous = gone.previous;
        }
        gone.removed = true;
    };

    // CommonMark's matching of openers and closers, closers from the left.
    std::array<int, 12> bounds;
    // -1 lets a search run to the list's start.
    bounds.fill(-1);
    int closer = delimiters.empty() ? -1 : 0;
    while (closer >= 0) {
        Delimiter& close = delimiters[size_t(closer)];
        if (!close.canClose) {
            closer = close.next;
            continue;
        }
        // Openers down to the bound were already rejected for a closer of this kind, so the search
        // stops there instead of rescanning them.
        const int bound = bounds[size_t(boundIndex(close))];
        int opener = close.previous;
        bool found = false;
        while (opener >= 0 && opener != bound) {
            const Delimiter& open = delimiters[size_t(opener)];
            if (open.canOpen && open.mark == close.mark) {
                // The rule of three: "*a**b*" is not "*a" closed by "**".
                const bool oddMatch = (close.canOpen || open.canClose) &&
                                      (open.length + close.length) % 3 == 0 &&
                                      !(open.length % 3 == 0 && close.length % 3 == 0);
                if (!oddMatch) {
                    found = true;
                    break;
                }
            }
            opener = open.previous;
        }
        // No opener: later closers of this kind need not look below this one. A closer that cannot
        // open is dropped; one that can stays as a possible opener for a later closer.
        if (!found) {
            bounds[size_t(boundIndex(close))] = close.previous;
            const int next = close.next;
            if (!close.canOpen) {
                unlink(closer);
            }
            closer = next;
            continue;
        }
        Delimiter& open = delimiters[size_t(opener)];
        // Two unused marks on both sides make bold, otherwise italic. In "***x***" the first match
        // takes 2 (bold), the leftover 1 and 1 then make italic, so x is bold and italic.
        const int use = (open.high - open.low >= 2 && close.high - close.low >= 2) ? 2 : 1;
        // The opener gives up its innermost marks and the closer its first ones, so nested
        // emphasis pairs from the inside out.
        open.high -= use;
        for (int k = open.high; k < open.high + use; ++k) {
            flat[size_t(k)].hidden = true;
        }
        for (int k = close.low; k < close.low + use; ++k) {
            flat[size_t(k)].hidden = true;
        }
        (use == 2 ? flat[size_t(open.high + use)].boldChange : flat[size_t(open.high + use)].italicChange) +=
            1;
        (use == 2 ? flat[size_t(close.low)].boldChange : flat[size_t(close.low)].italicChange) -= 1;
        close.low += use;
        // Delimiters between the pair can no longer match across the new emphasis and are dropped.
        for (int between = open.next; between != closer && between >= 0;) {
            const int next = delimiters[size_t(between)].next;
            unlink(between);
            between = next;
        }
        if (open.low == open.high) {
            unlink(opener);
        }
        // A closer with marks left stays current and is matched again on the next pass.
        if (close.low == close.high) {
            const int next = close.next;
            unlink(closer);
            closer = next;
        }
    }

    QString shown;
    shown.reserve(qsizetype(flat.size()));
    int boldDepth = 0;
    int italicDepth = 0;
    // Counts are added before hidden characters are skipped, since a begin may sit on a hidden
    // mark: in "***x***" the italic begin lands on the second star.
    for (const Character& character : flat) {
        boldDepth += character.boldChange;
        italicDepth += character.italicChange;
        if (character.hidden) {
            continue;
        }
        const bool bold = boldDepth > 0;
        const bool italic = italicDepth > 0;
        // A character with the same emphasis right after the last run extends it; starts count in
        // the shown text, from 0.
        if (runs && (bold || italic)) {
            if (!runs->isEmpty() && runs->last().start + runs->last().length == shown.size() &&
                runs->last().bold == bold && runs->last().italic == italic) {
                ++runs->last().length;
            } else {
                runs->append({int(shown.size()), 1, bold, italic});
            }
        }
        shown += character.c;
    }
    return shown;
}

ShownLine readStatementLine(const QString& line)
{
    ShownLine shown;
    qsizetype indent = 0;
    while (indent < line.size() &&
           (line.at(indent) == QLatin1Char(' ') || line.at(indent) == QLatin1Char('\t'))) {
        ++indent;
    }
    QString rest = line;
    // A line of only spaces and tabs, or an empty one, is kept as typed and gets no emphasis
    // reading.
    if (indent == line.size()) {
        shown.kind = LineKind::Empty;
        shown.text = line;
        return shown;
    }
    // One to nine digits, "." or ")" and a space, tab or line end; the match includes the indent,
    // so capturedLength cuts through the separator: "  12) x" leaves "x".
    static const QRegularExpression numbered(QStringLiteral("^[ \\t]*\\d{1,9}([.)])(?: |\\t|$)"));
    // Checked first, so a line it accepts is a sub-point whatever marker follows.
    if (isSubPointLine(line)) {
        shown.kind = LineKind::SubPoint;
    } else if (const QChar marker = line.at(indent);
               (marker == QLatin1Char('*') || marker == QLatin1Char('+')) &&
               (indent + 1 == line.size() || line.at(indent + 1) == QLatin1Char(' ') ||
                line.at(indent + 1) == QLatin1Char('\t'))) {
        shown.kind = indent > 0 ? LineKind::SubPoint : LineKind::Point;
        // mid drops the marker and the one blank after it; a lone marker leaves empty text.
        rest = line.mid(indent + 2);
    } else if (const QRegularExpressionMatch number = numbered.match(line); number.hasMatch()) {
        shown.kind = LineKind::NumberedPoint;
        shown.numberStyle = number.captured(1) == QLatin1String(")") ? om::BulletStyle::ArabicParenRight
                                                                     : om::BulletStyle::ArabicPeriod;
        rest = line.mid(number.capturedLength());
    }
    // A line with no marker stays a Point and keeps its indent in rest.
    shown.text = readEmphasis(rest, &shown.emphasis);
    return shown;
}

QString unrenderedMarkdown(const QString& line)
{
    static const QRegularExpression heading(QStringLiteral("^ {0,3}#{1,6}(?:[ \\t]|$)"));
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
    // A bracketed text followed by a parenthesised address, or an autolink: a scheme of 2 to 32
    // characters and a colon, then no spaces, inside angle brackets.
    static const QRegularExpression link(
        QStringLiteral("\\[[^\\]]+\\]\\([^)]*\\)|<[a-zA-Z][a-zA-Z0-9+.-]{1,31}:[^ <>]*>"));
    // Checked in this order and the first match names the line; an image also matches the link
    // pattern, so it must be tested first.
    if (heading.match(line).hasMatch()) {
        return QStringLiteral("a heading, shown with its \"#\" marks");
    }
    if (image.match(line).hasMatch()) {
        return QStringLiteral("an image, shown as its text and address");
    }
    if (link.match(line).hasMatch()) {
        return QStringLiteral("a link, shown with its brackets and address");
    }
    return {};
}

QList<MarkdownFinding> unrenderedMarkdown(const Plan& plan)
{
    // Sorted by slide so findings come slide by slide.
    auto sections = PlanSections::all();
    std::sort(sections.begin(), sections.end(),
              [](const PlanSection& a, const PlanSection& b) { return a.slide < b.slide; });
    QList<MarkdownFinding> findings;
    for (const PlanSection& section : sections) {
        const auto statement = plan.statements.find(section.key);
        if (statement == plan.statements.end()) {
            continue;
        }
        // Line by line, without a list of them all: a statement may hold millions.
        int number = 0;
        // tokenize keeps empty pieces by default, so empty lines are counted, as statementLines
        // counts them, but are not checked.
        for (const QStringView line : QStringView(statement->second).tokenize(u"\r\n")) {
            ++number;
            if (const QString what = line.isEmpty() ? QString() : unrenderedMarkdown(line.toString());
                !what.isEmpty()) {
                findings.append({section.slide, section.caption, number, what});
            }
        }
    }
    return findings;
}

} // namespace deckwright::LessonPlan
