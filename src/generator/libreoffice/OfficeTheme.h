#pragma once

#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <sal/types.h>

namespace deckwright::libreoffice {

// The colours of a slide's theme, as the office read them from the template's master: its dark
// and light colours and its six accents, each 0xRRGGBB.
struct ThemeColours
{
    sal_Int32 dark1 = 0x000000;
    sal_Int32 light1 = 0xFFFFFF;
    sal_Int32 accents[6] = {0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};

    sal_Int32 accent(int index) const { return accents[((index % 6) + 6) % 6]; }
};

// The theme of the slide's master. A master without one (a presentation that was not made from a
// file with a theme) gives the office's default colours above.
ThemeColours themeColours(const css::uno::Reference<css::drawing::XDrawPage>& slide);

// `colour` mixed with white, keeping `share` of it (0 to 1): the light tint of a banded row.
sal_Int32 tinted(sal_Int32 colour, double share);

} // namespace deckwright::libreoffice
