/*
 * Checks an open presentation for the slides and text shapes the generator writes into, and
 * returns one readable line per gap. The three helpers turn object-model errors into null or
 * false, so one absent slide or shape is recorded and the check goes on. `gaps` first counts the
 * slides present, then checks slide 1's first two shapes by position and each plan section's shape
 * by name on its own slide.
 */
#include "generator/TemplateCheck.h"

#include "generator/ObjectModel.h"
#include "plan/PlanSections.h"

#include <memory>

namespace deckwright::TemplateCheck {
namespace {

// Whether the generator could write into the shape: it takes the text frame, then its text.
bool holdsText(const std::shared_ptr<om::Shape>& shape)
{
    try {
        const std::shared_ptr<om::TextFrame> frame = shape->textFrame();
        // A frame without a text range also counts as holding no text.
        return frame && frame->textRange();
    } catch (const om::AutomationError&) {
        return false;
    }
}

std::shared_ptr<om::Slide> slideOrNothing(om::Presentation& presentation, int number)
{
    try {
        return presentation.slide(number);
    } catch (const om::AutomationError&) {
        return nullptr;
    }
}

template <class Key> std::shared_ptr<om::Shape> shapeOrNothing(om::Slide& slide, const Key& key)
{
    try {
        return slide.shape(key);
    } catch (const om::AutomationError&) {
        return nullptr;
    }
}

} // namespace

QStringList gaps(om::Presentation& presentation)
{
    QStringList found;
    int slides = 0;
    // Counting stops at the first slide that cannot be fetched or at kSlidesNeeded, so a longer
    // file is reported as having kSlidesNeeded slides.
    while (slides < kSlidesNeeded && slideOrNothing(presentation, slides + 1)) {
        ++slides;
    }
    // The line names the shape the slide would have to hold, as every other line does.
    const auto missingSlide = [&](int number, const QString& shapes, const QString& receives) {
        found << QStringLiteral("slide %1: missing (the file has %2 slides), so no %3 (%4)")
                     .arg(QString::number(number), QString::number(slides), shapes, receives);
    };

    const QString titleTexts[] = {QStringLiteral("plan title"), QStringLiteral("product line")};
    const QString positions[] = {QStringLiteral("first"), QStringLiteral("second")};
    if (const std::shared_ptr<om::Slide> first = slideOrNothing(presentation, 1)) {
        for (int position = 1; position <= 2; ++position) {
            // The integer key looks the shape up by position, so position 1 gets the plan title
            // and 2 the product line.
            const std::shared_ptr<om::Shape> shape = shapeOrNothing(*first, position);
            if (!shape) {
                found << QStringLiteral("slide 1: no %1 shape (%2)")
                             .arg(positions[position - 1], titleTexts[position - 1]);
            } else if (!holdsText(shape)) {
                found << QStringLiteral("slide 1: the %1 shape has no text frame (%2)")
                             .arg(positions[position - 1], titleTexts[position - 1]);
            }
        }
    } else {
        missingSlide(1, QStringLiteral("first and second shape"),
                     QStringLiteral("plan title and product line"));
    }

    for (const PlanSection& section : PlanSections::all()) {
        // simplified() collapses the caption's line breaks and runs of spaces, so the section name
        // fits on the one report line.
        const QString which = QStringLiteral("section %1").arg(section.caption.simplified());
        const std::shared_ptr<om::Slide> slide = slideOrNothing(presentation, section.slide);
        if (!slide) {
            missingSlide(section.slide, QStringLiteral("shape named \"%1\"").arg(section.shapeName), which);
            // With the slide gone, its shape is not looked for, so each missing slide gives only
            // one line.
            continue;
        }
        const std::shared_ptr<om::Shape> shape = shapeOrNothing(*slide, section.shapeName);
        if (!shape) {
            // The slide number fills %1 as an integer first; the shape name and section then fill
            // %2 and %3 in one call.
            found << QStringLiteral("slide %1: no shape named \"%2\" (%3)")
                         .arg(section.slide)
                         .arg(section.shapeName, which);
        } else if (!holdsText(shape)) {
            found << QStringLiteral("slide %1: shape \"%2\" has no text frame (%3)")
                         .arg(section.slide)
                         .arg(section.shapeName, which);
        }
    }
    return found;
}

} // namespace deckwright::TemplateCheck
