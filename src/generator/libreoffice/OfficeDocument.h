#pragma once

#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/util/XModifiable.hpp>

namespace deckwright::libreoffice {

// One open presentation, shared by everything reached through it.
class OfficeDocument
{
public:
    explicit OfficeDocument(css::uno::Reference<css::frame::XModel> model);

    const css::uno::Reference<css::frame::XModel>& model() const { return m_model; }
    // The slides, fetched once.
    const css::uno::Reference<css::drawing::XDrawPages>& drawPages();

    // Text written through the office's interfaces leaves the document unmarked, and the user
    // could then close the filled presentation without being asked to save it. Every write
    // marks it again: a user who saves while a run is still filling slides must be asked again
    // for the lines written after that save.
    void markModified();

private:
    css::uno::Reference<css::frame::XModel> m_model;
    css::uno::Reference<css::util::XModifiable> m_modifiable;
    css::uno::Reference<css::drawing::XDrawPages> m_drawPages;
};

} // namespace deckwright::libreoffice
