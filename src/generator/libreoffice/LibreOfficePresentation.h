/*
 * Declares the office-backed presentation: slide lookup, count and named slide shows, all over one
 * shared OfficeDocument.
 */
#pragma once

#include "generator/ObjectModel.h"

#include <memory>

namespace deckwright::libreoffice {

class OfficeDocument;

class LibreOfficePresentation : public om::Presentation
{
public:
    explicit LibreOfficePresentation(std::shared_ptr<OfficeDocument> document);

    // Numbers count from 1.
    std::shared_ptr<om::Slide> slide(int number) override;
    int slideCount() const override;
    // The office's custom presentations.
    void addNamedSlideShow(const QString& name, const std::vector<int>& slides) override;
    std::vector<om::NamedSlideShow> namedSlideShows() override;

private:
    // Handed on to every slide this presentation returns.
    std::shared_ptr<OfficeDocument> m_document;
};

} // namespace deckwright::libreoffice
