#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <memory>

namespace deckwright::libreoffice {

class OfficeDocument;

class LibreOfficeSlide : public om::Slide, public std::enable_shared_from_this<LibreOfficeSlide>
{
public:
    LibreOfficeSlide(std::shared_ptr<OfficeDocument> document,
                     css::uno::Reference<css::drawing::XDrawPage> page);

    std::shared_ptr<om::Shape> shape(int position) override;
    // The first shape, in the slide's order, whose name is exactly `name`.
    std::shared_ptr<om::Shape> shape(const QString& name) override;
    // Makes this slide the one the presentation's window shows.
    void select() override;
    std::shared_ptr<om::Shape> addTable(int rows, int columns, const om::Rectangle& rectangle) override;
    // The office's own chart object, its data table filled with the content.
    std::shared_ptr<om::Shape> addChart(const om::ChartContent& content,
                                        const om::Rectangle& rectangle) override;
    std::shared_ptr<om::Shape> addLine(double beginX, double beginY, double endX, double endY) override;
    std::shared_ptr<om::Shape> addOval(const om::Rectangle& rectangle) override;
    std::shared_ptr<om::Shape> addTextbox(const om::Rectangle& rectangle) override;
    // Only shapes this slide handed out can be grouped.
    std::shared_ptr<om::Shape> group(const QList<std::shared_ptr<om::Shape>>& shapes) override;
    // The notes page's notes shape; one is placed on a notes page that has none.
    std::shared_ptr<om::NotesPage> notesPage() override;
    void remove() override;
    // Through the office's own "move slide" commands, which act on the window's current slide.
    void moveTo(int number) override;

    const css::uno::Reference<css::drawing::XDrawPage>& page() const { return m_page; }

private:
    std::shared_ptr<OfficeDocument> m_document;
    css::uno::Reference<css::drawing::XDrawPage> m_page;
};

} // namespace deckwright::libreoffice
