// KiCad writes lengths as decimal millimetres; the database keeps integer
// nanometres. The conversion works on the decimal text itself, so 0.480066
// becomes exactly 480066 and never 480065.99999 by way of a binary float.
#ifndef VORN_KICAD_UNITS_H
#define VORN_KICAD_UNITS_H

#include <cstdint>
#include <string_view>

namespace Halvex {
namespace detail {
namespace kicad {

// Millimetres written as [sign] digits [. digits] [e|E [sign] digits], with at
// least one digit before the exponent, to nanometres. Digits below a
// nanometre are rounded to the nearest, halves away from zero. False for any
// other text and for results beyond +-2^53, which a double no longer holds exactly.
bool MillimetresToNanometres(std::string_view text, int64_t& nanometres);

// A plain decimal number (the same form) as a double; false for other text.
bool ParseDecimal(std::string_view text, double& value);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
