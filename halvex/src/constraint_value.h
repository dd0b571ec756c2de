// What a stored constraint answers to GetValue and GetValueByString.
#ifndef HALVEX_SRC_CONSTRAINT_VALUE_H
#define HALVEX_SRC_CONSTRAINT_VALUE_H

#include <string>
#include <string_view>

#include "halvex/halvex.h"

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
// A text value's members: the text, and the double and integer members
// when it is a decimal number (the integer one when whole and within 32 bits).
void FillText(std::string_view text, ConstraintData& data);

// For a stored constraint read through a view (ConsView: code, IntValue,
// DoubleValue, Text, IntCount/IntAt, DoubleCount/DoubleAt, HasRendering,
// Rendering):
// FillValueOf fills data with the code's own member, plus the double member
// for integers and what FillText gives for texts; RenderValueOf gives the
// rendering when one is stored, otherwise the value itself (numbers as
// FormatDouble or decimal, lists joined by ",").

template <class R>
void FillValueOf(const R& rec, ConstraintData& data) {
  data.Type = rec.code;
  switch (rec.code) {
    case CT_INTEGER:
      data.IntValue = rec.IntValue();
      data.DoubleValue = rec.IntValue();
      break;
    case CT_DOUBLE:
      data.DoubleValue = rec.DoubleValue();
      break;
    case CT_TEXT:
      FillText(rec.Text(), data);
      break;
    case CT_INTEGER_LIST:
      data.IntList.Clear();
      for (size_t i = 0; i < rec.IntCount(); ++i) data.IntList.Add(rec.IntAt(i));
      break;
    case CT_DOUBLE_LIST:
      data.DoubleList.Clear();
      for (size_t i = 0; i < rec.DoubleCount(); ++i) data.DoubleList.Add(rec.DoubleAt(i));
      break;
    default:
      break;
  }
}

template <class R>
std::string RenderValueOf(const R& rec) {
  if (rec.HasRendering()) return std::string(rec.Rendering());
  std::string out;
  switch (rec.code) {
    case CT_INTEGER:
      return std::to_string(rec.IntValue());
    case CT_DOUBLE:
      return FormatDouble(rec.DoubleValue());
    case CT_TEXT:
      return std::string(rec.Text());
    case CT_INTEGER_LIST:
      for (size_t i = 0; i < rec.IntCount(); ++i) {
        if (i) out += ',';
        out += std::to_string(rec.IntAt(i));
      }
      return out;
    case CT_DOUBLE_LIST:
      for (size_t i = 0; i < rec.DoubleCount(); ++i) {
        if (i) out += ',';
        out += FormatDouble(rec.DoubleAt(i));
      }
      return out;
    default:
      return out;
  }
}

}  // namespace detail
}  // namespace Halvex

#endif
