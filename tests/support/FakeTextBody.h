#pragma once

// The fake office's text of one shape: a plain list of units, each a character or a paragraph
// break, walked from the start on every call. It is deliberately simple and slow, and shares no
// code with the presentation-file backend's text body, so that a fault in either shows up as a
// difference between the two instead of passing on both sides.
//
// The model is the one ObjectModel.h documents: the text reads with CR LF between paragraphs and
// positions count in that text, a break taking two positions (CR, then LF). A position on a
// break's LF lies at the start of the next paragraph: the one-character range there holds nothing
// and writing into it inserts there; n characters from that LF are the n after the break. A break
// written into a paragraph splits it into parts that keep its bullet, numbering and alignment;
// a break removed joins two paragraphs into one that keeps the first's. Characters written anew
// have no size (0), and are neither bold nor italic, until they are set.

#include "generator/ObjectModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace deckwright::fake {

// What a paragraph looks like as a whole.
struct FakeParagraphLook
{
    bool bulletVisible = false;
    std::optional<om::BulletType> bulletType;
    std::optional<om::BulletStyle> bulletStyle;
    std::optional<om::ParagraphAlignment> alignment;
};

// One paragraph as the fake holds it, read out for a test to inspect.
struct FakeParagraph : FakeParagraphLook
{
    QString text;
    QList<float> sizes; // per character; 0 where none was set
    QList<bool> bold;   // per character
    QList<bool> italic; // per character

    // The size all characters share, 0 when they differ or there are none.
    float uniformSize() const;
};

class FakeTextBody
{
public:
    // Template text: every paragraph with a visible bullet, every character at templateSize.
    explicit FakeTextBody(const QString& text = {}, float templateSize = 18.0f);

    // The text with CR LF between paragraphs.
    QString text() const;
    QStringList paragraphTexts() const;
    QList<FakeParagraph> paragraphs() const;
    // Characters and breaks together.
    int unitCount() const { return int(m_units.size()); }

    // The units [begin, end) that the 1-based CR LF position `start` and `length` positions from
    // there cover; length -1 means the one character at start, or none when there is none.
    // Throws AutomationError for a start below 1 or a length below -1.
    std::pair<int, int> span(int start, int length) const;
    // The units [begin, end) as CR LF text.
    QString textOf(int begin, int end) const;
    // Replaces units [begin, end) by text, in which CR LF, a lone CR or a lone LF ends a
    // paragraph; returns the unit after the inserted text.
    int replace(int begin, int end, const QString& text);

    // Paragraph settings reach every paragraph the units touch (an empty span: the paragraph it
    // lies in); character settings reach the characters among the units.
    void setBulletVisible(int begin, int end, bool visible);
    void setBulletType(int begin, int end, om::BulletType type);
    void setBulletStyle(int begin, int end, om::BulletStyle style);
    void setAlignment(int begin, int end, om::ParagraphAlignment alignment);
    void setFontSize(int begin, int end, float points);
    void setFontBold(int begin, int end, bool bold);
    void setFontItalic(int begin, int end, bool italic);

private:
    struct Unit
    {
        bool isBreak = false;
        QChar character;
        float size = 0;
        bool bold = false;
        bool italic = false;
        // For a break: the look of the paragraph that follows it.
        FakeParagraphLook next;
    };

    // The paragraph a unit lies in, counted from 0: the breaks before it. A break belongs to
    // the paragraph it ends; the unit count to the last paragraph.
    int paragraphOf(int unit) const;
    FakeParagraphLook& lookOf(int paragraph);
    template <class Change> void changeParagraphs(int begin, int end, Change change);
    template <class Change> void changeCharacters(int begin, int end, Change change);

    QList<Unit> m_units;
    FakeParagraphLook m_firstLook;
};

} // namespace deckwright::fake
