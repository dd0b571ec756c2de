// Decimal numbers in text, read with '.' as the decimal point whatever the
// locale a host has set: designs and descriptions are written the same way
// everywhere.
#ifndef VORN_SHARED_DECIMAL_TEXT_H
#define VORN_SHARED_DECIMAL_TEXT_H

#include <cstddef>

namespace vorn {

// The length of the decimal number (sign, digits with at most one '.', an
// optional exponent) that text begins with; 0 when it begins with none.
// anyNonZeroDigit tells whether a digit of the number is not '0'.
size_t DecimalLength(const char* text, bool& anyNonZeroDigit);

// What the C library's atof gives in the "C" locale: leading blanks skipped,
// the longest decimal number read (too large gives +-HUGE_VAL, too small
// +-0 or a subnormal), 0.0 when there is none. Null reads as 0.0.
double ReadDecimalPrefix(const char* text);

}  // namespace vorn

#endif
