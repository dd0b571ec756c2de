// What a stored constraint answers to GetValue and GetValueByString.
#ifndef HALVEX_SRC_CONSTRAINT_VALUE_H
#define HALVEX_SRC_CONSTRAINT_VALUE_H

#include <string>
#include <string_view>

#include "halvex/halvex.h"
#include "model.h"

namespace Halvex {
namespace detail {

// The shortest text that reads back as the same double (std::to_chars).
std::string FormatDouble(double value);
// True when text is a whole decimal number: optional sign, digits with an
// optional fraction, optional exponent, nothing else.
bool IsDecimalNumber(std::string_view text);
// A decimal number text as a double, read with '.' as the point in every
// locale; out of range, +-HUGE_VAL or a signed zero.
double DecimalToDouble(std::string_view text);
// Fills data from the record: the code's own member, plus the double member
// for integers and for decimal texts, and the integer member for whole
// decimal texts that fit 32 bits.
void FillValue(const ConstraintRec& rec, ConstraintData& data);
// The value as text: the rendering when one is stored, otherwise the value
// itself (numbers as FormatDouble or decimal, lists joined by ",").
std::string RenderValue(const ConstraintRec& rec);

}  // namespace detail
}  // namespace Halvex

#endif
