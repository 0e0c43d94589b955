#pragma once

#include <QString>
#include <optional>

namespace deckwright {

// A number as a plan's author writes it in a table cell, read for a chart.
struct PlanNumber
{
    double value = 0;
    // Written with a `%` after it; the value is the number as written (12.5 for "12.5%").
    bool percent = false;
    // The currency sign written before or after the number, else empty.
    QString currency;
    // The digits written after the decimal point, so a chart shows the number as precisely as
    // the table did.
    int decimals = 0;
};

namespace PlanNumbers {

// Reads a cell as a number, or nothing when it is not one. Read are: an optional sign (`+`, `-`
// or the minus sign), an optional currency sign before or after the number (spaces between them
// allowed), digits with commas between groups of three (`1,234,567`) or without, a decimal point
// and digits after it, and `%` at the end. Spaces around the whole are ignored.
//
// Everything else is not a number, in particular what could be read in two ways: a comma that
// does not stand before a group of exactly three digits (`12,5%` may be twelve and a half or a
// slip), a space between digits (`1 000`), a point before a comma (`1.000,5`), two signs (`--5`),
// exponents (`1e309`), a currency sign and `%` together, and anything too large to be held.
std::optional<PlanNumber> read(const QString& text);

} // namespace PlanNumbers

} // namespace deckwright
