/*
 * Serves the object model's presentation over one office document. Slides are looked up by 1-based
 * number among the document's draw pages and wrapped as LibreOfficeSlide objects that share the
 * same OfficeDocument. Named slide shows map onto the office's custom presentations. A show is
 * written as an index container of the page objects themselves, then stored in the
 * custom-presentation container under its name. It is read back by finding each stored page's
 * position among the current draw pages, so the numbers follow the slides' order at the time of
 * reading. Each method does its office work inside officeCall, and the one that changes the
 * document ends with markModified.
 */
#include "generator/libreoffice/LibreOfficePresentation.h"

#include "generator/libreoffice/LibreOfficeSlide.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/presentation/XCustomPresentationSupplier.hpp>
#include <utility>

namespace deckwright::libreoffice {

namespace uno = css::uno;

// The document is shared, so every slide handed out works on the same OfficeDocument as this
// presentation.
LibreOfficePresentation::LibreOfficePresentation(std::shared_ptr<OfficeDocument> document)
    : m_document(std::move(document))
{
}

// Numbers count from 1: slide 1 is draw page index 0. Outside 1..count the call fails with both
// numbers; for example, asking a 3-slide presentation for slide 5 reports "no slide 5; it has 3".
std::shared_ptr<om::Slide> LibreOfficePresentation::slide(int number)
{
    return officeCall([&] {
        const uno::Reference<css::drawing::XDrawPages>& pages = m_document->drawPages();
        const sal_Int32 count = pages->getCount();
        if (number < 1 || number > count) {
            throw om::AutomationError(
                QStringLiteral("The presentation has no slide %1; it has %2.").arg(number).arg(count));
        }
        // UNO_QUERY_THROW makes the call fail if the element at that index is not a draw page.
        const uno::Reference<css::drawing::XDrawPage> page(pages->getByIndex(number - 1),
                                                           uno::UNO_QUERY_THROW);
        // Each call makes a fresh wrapper, so two calls for the same number give two objects over
        // one page.
        return std::make_shared<LibreOfficeSlide>(m_document, page);
    });
}

int LibreOfficePresentation::slideCount() const
{
    return officeCall([&] { return int(m_document->drawPages()->getCount()); });
}

namespace {

// The model must offer custom presentations; if it cannot be queried for the supplier,
// UNO_QUERY_THROW fails the call.
uno::Reference<css::container::XNameContainer> customShows(const uno::Reference<css::frame::XModel>& model)
{
    const uno::Reference<css::presentation::XCustomPresentationSupplier> supplier(model,
                                                                                  uno::UNO_QUERY_THROW);
    return supplier->getCustomPresentations();
}

} // namespace

// Slides go into the show in the order given, repeats included. A number out of range fails
// partway through the loop, before insertByName, so the show is never stored under the name. The
// name is the container's key, so a name already in use makes insertByName fail.
void LibreOfficePresentation::addNamedSlideShow(const QString& name, const std::vector<int>& slides)
{
    officeCall([&] {
        const uno::Reference<css::container::XNameContainer> shows = customShows(m_document->model());
        // The container makes its own elements; the office offers no other way to a new show.
        const uno::Reference<css::lang::XSingleServiceFactory> factory(shows, uno::UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The new show starts empty and belongs to no name until it is inserted below.
        const uno::Reference<css::container::XIndexContainer> show(factory->createInstance(),
                                                                   uno::UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        const uno::Reference<css::drawing::XDrawPages>& pages = m_document->drawPages();
        for (const int number : slides) {
            // The count is read again on each pass and checked against the 1-based number before
            // indexing at number - 1.
            if (number < 1 || number > pages->getCount()) {
                throw om::AutomationError(QStringLiteral("The presentation has no slide %1.").arg(number));
            }
            // Appending at the show's current count keeps the slides in the caller's order; for
            // example, {3, 1} stores page index 2 and then page index 0.
            show->insertByIndex(show->getCount(), pages->getByIndex(number - 1));
        }
        // The show's own name is set only where it supports XNamed; the container key is set by
        // insertByName either way.
        const uno::Reference<css::container::XNamed> named(show, uno::UNO_QUERY);
        if (named.is()) {
            named->setName(toOUString(name));
        }
        shows->insertByName(toOUString(name), uno::Any(show));
        m_document->markModified();
    });
}

// Each stored page is matched by identity, as an XInterface reference, against every draw page in
// turn. Its 1-based position is pushed for each page that matches, and a page no longer among the
// draw pages adds no number. The work grows as shows × show length × page count.
std::vector<om::NamedSlideShow> LibreOfficePresentation::namedSlideShows()
{
    return officeCall([&] {
        const uno::Reference<css::container::XNameContainer> shows = customShows(m_document->model());
        const uno::Reference<css::drawing::XDrawPages>& pages = m_document->drawPages();
        std::vector<om::NamedSlideShow> result;
        for (const rtl::OUString& name : shows->getElementNames()) {
            const uno::Reference<css::container::XIndexAccess> show(shows->getByName(name),
                                                                    uno::UNO_QUERY_THROW);
            om::NamedSlideShow found{toQString(name), {}};
            for (sal_Int32 i = 0; i < show->getCount(); ++i) {
                const uno::Reference<css::uno::XInterface> page(show->getByIndex(i), uno::UNO_QUERY);
                for (sal_Int32 j = 0; j < pages->getCount(); ++j) {
                    // Both sides are queried to XInterface before comparing, so the same page
                    // reached through different interfaces still compares equal.
                    if (uno::Reference<css::uno::XInterface>(pages->getByIndex(j), uno::UNO_QUERY) == page) {
                        found.slides.push_back(int(j) + 1);
                    }
                }
            }
            // A show is listed even when none of its pages are still found, with an empty slide
            // list.
            result.push_back(found);
        }
        return result;
    });
}

} // namespace deckwright::libreoffice
