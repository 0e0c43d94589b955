/*
 * Reads a slide's theme colours from its master page and mixes colours toward white. themeColours
 * starts from the ThemeColours defaults and replaces the dark, light and accent entries only when
 * the master's Theme property holds a ColorScheme of at least ten entries. tinted works on each of
 * the three 8-bit channels of a 0xRRGGBB value.
 */
#include "generator/libreoffice/OfficeTheme.h"

#include <algorithm>
#include <cmath>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/uno/Sequence.hxx>

namespace deckwright::libreoffice {

namespace uno = css::uno;

ThemeColours themeColours(const uno::Reference<css::drawing::XDrawPage>& slide)
{
    ThemeColours colours;
    const uno::Reference<css::drawing::XMasterPageTarget> target(slide, uno::UNO_QUERY);
    const uno::Reference<css::beans::XPropertySet> master(target.is() ? target->getMasterPage() : nullptr,
                                                          uno::UNO_QUERY);
    // A slide without a master, or a master that has no Theme property, gives the defaults
    // unchanged.
    if (!master.is() || !master->getPropertySetInfo()->hasPropertyByName("Theme")) {
        return colours;
    }
    uno::Sequence<css::beans::PropertyValue> theme;
    master->getPropertyValue("Theme") >>= theme;
    for (const css::beans::PropertyValue& value : theme) {
        uno::Sequence<sal_Int32> scheme;
        // The office keeps the scheme in the file's order: dark 1, light 1, dark 2, light 2,
        // accents 1 to 6, then the two link colours.
        if (value.Name == "ColorScheme" && (value.Value >>= scheme) && scheme.getLength() >= 10) {
            colours.dark1 = scheme[0];
            colours.light1 = scheme[1];
            for (int accent = 0; accent < 6; ++accent) {
                colours.accents[accent] = scheme[4 + accent];
            }
        }
    }
    return colours;
}

sal_Int32 tinted(sal_Int32 colour, double share)
{
    sal_Int32 result = 0;
    // Shifts 0, 8 and 16 rebuild blue, green and red; any bits of `colour` above bit 23 do not
    // reach the result.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int channel = (colour >> shift) & 0xFF;
        // For share 0.5, a channel of 0x4F (79) gives lround(39.5 + 127.5) = 167. Share 1 keeps
        // the channel and share 0 gives 255.
        const int mixed = int(std::lround(channel * share + 255 * (1 - share)));
        result |= std::clamp(mixed, 0, 255) << shift;
    }
    return result;
}

} // namespace deckwright::libreoffice
