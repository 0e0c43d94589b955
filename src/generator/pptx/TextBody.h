#pragma once

// The text of one shape as the object model sees it: a list of paragraphs, read with CR LF
// between them, and positions counted in that text (a break takes two positions, CR then LF).
// A start on a break's LF lies at the start of the next paragraph, so the range there holds no
// character and writing into it inserts a new paragraph; a range of n characters from that LF
// covers the n characters after the break. A break splits a paragraph into parts that all keep
// its bullet; characters written anew have no size until one is set (size 0).
//
// This is the model the text placement was written against, in the office and in a presentation
// file alike: the file backend keeps a shape's text in it.

#include "generator/ObjectModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace deckwright::pptx {

struct Paragraph
{
    QString text;
    bool bulletVisible = false;
    // Whether the bullet was set through the object model rather than read from a file.
    bool bulletChosen = false;
    std::optional<om::BulletType> bulletType;
    QList<float> sizes; // one per character of text; 0 where none was set
    // Set through the object model; a paragraph read from a file keeps its own.
    std::optional<om::ParagraphAlignment> alignment;
    std::optional<om::BulletStyle> bulletStyle;
    // Per character, where set through the object model; characters past a list's end have
    // the look the file gives them.
    QList<bool> bold;
    QList<bool> italic;

    // The size of every character when they agree, else 0 (also for no characters).
    float uniformSize() const;
};

// The text of one shape, in office terms: paragraphs, a break between two of them counting as
// one unit. Ranges are spans of these units.
class TextBody
{
public:
    // Template text: every paragraph bulleted, every character at templateSize points.
    explicit TextBody(const QString& text = {}, float templateSize = 18.0f);
    // Paragraphs as a file holds them; no paragraph at all reads as one empty paragraph.
    explicit TextBody(QList<Paragraph> paragraphs);

    const QList<Paragraph>& paragraphs() const { return m_paragraphs; }
    QStringList paragraphTexts() const;
    // The text as the object model reads it: CR LF between paragraphs.
    QString text() const;
    int unitCount() const;

    // Where a 1-based position of the CR LF text starts a range, and where a range of `length`
    // positions from there ends, as unit offsets (end exclusive). Length -1 means the one
    // character at start, or none when the text is empty.
    std::pair<int, int> span(int start, int length) const;
    QString textOf(int begin, int end) const;

    // Replaces units [begin, end) by text; CR LF, a lone CR or a lone LF ends a paragraph.
    // Returns the end of the inserted text.
    int replace(int begin, int end, const QString& text);
    void setBulletVisible(int begin, int end, bool visible);
    void setBulletType(int begin, int end, om::BulletType type);
    void setFontSize(int begin, int end, float points);
    void setAlignment(int begin, int end, om::ParagraphAlignment alignment);
    void setBulletStyle(int begin, int end, om::BulletStyle style);
    void setFontBold(int begin, int end, bool bold);
    void setFontItalic(int begin, int end, bool italic);

private:
    struct Cursor
    {
        int paragraph = 0;
        int column = 0; // == the paragraph's length at its break or at the end of the text
    };
    // Searched from the paragraph found last, forwards or back: placement works at the end of
    // the text, so each step costs the paragraphs it moves over, not all of them.
    Cursor cursorAt(int offset) const;
    // Where units start in the CR LF text.
    int textPosition(int offset) const;
    // The paragraphs that a span touches; an empty span touches the paragraph it lies in.
    std::pair<int, int> paragraphsOf(int begin, int end) const;
    // Sets one per-character flag on units [begin, end), walking the paragraphs once.
    void setFlag(int begin, int end, QList<bool> Paragraph::*flags, bool value);

    QList<Paragraph> m_paragraphs;
    // The CR LF text and its unit count, kept in step by replace(), so reading the whole text
    // after every line costs nothing and reading a part costs that part.
    QString m_text;
    int m_units = 0;
    // The paragraph found last and the unit its text starts at.
    mutable int m_hintParagraph = 0;
    mutable int m_hintUnit = 0;
};

} // namespace deckwright::pptx
