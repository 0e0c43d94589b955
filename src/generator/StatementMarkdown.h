#pragma once

#include "generator/ObjectModel.h"
#include "plan/Plan.h"

#include <QList>
#include <QString>

namespace deckwright::LessonPlan {

// How a statement's line is laid out on its slide. Statements are typed as Markdown writers
// type them, so the marks a writer expects to be drawn are read here; the stored text keeps them.
enum class LineKind {
    Point,         // a plain line, "* x" or "+ x": a bulleted 24-point paragraph
    SubPoint,      // "- x" (the dash stays), or an indented "* x" / "+ x": no bullet, a TAB, 22 points
    NumberedPoint, // "1. x" or "1) x": a paragraph of a numbered list
    Empty,         // nothing but spaces: an empty paragraph without a visible bullet
};

// A stretch of a line's shown text written in bold or italic type; start counts from 0.
struct EmphasisRun
{
    int start = 0;
    int length = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const EmphasisRun&) const = default;
};

struct ShownLine
{
    LineKind kind = LineKind::Point;
    // The text as the slide shows it: list marker and emphasis marks taken out.
    QString text;
    QList<EmphasisRun> emphasis;
    om::BulletStyle numberStyle = om::BulletStyle::ArabicPeriod;
};

// Reads one line of a statement.
ShownLine readStatementLine(const QString& line);

// Emphasis as CommonMark reads it: "**bold**", "*italic*" and "_italic_", nested as they are
// typed; no emphasis from underscores inside a word or from a star followed by a space, and a
// backslash before "*", "_" or "\" keeps that character as it is. Returns the text without the
// marks that made emphasis and fills `runs`.
QString readEmphasis(const QString& text, QList<EmphasisRun>* runs);

// What in a line a Markdown writer may expect drawn that the slide shows as typed: a heading,
// an image or a link. Empty when there is nothing of the kind.
QString unrenderedMarkdown(const QString& line);

// Such a line of a plan's statement: its slide, its section's caption, the line within the
// statement (from 1) and what the slide shows as typed.
struct MarkdownFinding
{
    int slide = 0;
    QString caption;
    int line = 0;
    QString what;
};
// Every such line of the plan, slide by slide.
QList<MarkdownFinding> unrenderedMarkdown(const Plan& plan);

} // namespace deckwright::LessonPlan
