// What a stored constraint answers to GetValue and GetValueByString.
#ifndef HALVEX_SRC_CONSTRAINT_VALUE_H
#define HALVEX_SRC_CONSTRAINT_VALUE_H

#include <string>
#include <string_view>

#include "halvex/halvex.h"

namespace Halvex {
namespace detail {

// The shortest text that reads back as the same double (std::to_chars).
// "an integer", "a double", "text", ... for a value code, in messages.
const char* ValueCodeName(int code);

std::string FormatDouble(double value);
// FormatDouble appended to out; an integer in decimal appended to out.
void AppendDouble(std::string& out, double value);
void AppendInt(std::string& out, int32_t value);
// True when text is a whole decimal number: optional sign, digits with an
// optional fraction, optional exponent, nothing else.
bool IsDecimalNumber(std::string_view text);
// A decimal number text as a double, read with '.' as the point in every
// locale; out of range, +-HUGE_VAL or a signed zero.
double DecimalToDouble(std::string_view text);
// The numbers FillText takes from a text: false when it is no decimal
// number; whole, with i, when it is a whole one that fits 32 bits.
bool TextNumber(std::string_view text, double& d, bool& whole, int32_t& i);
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

// RenderValueOf written into out, which is replaced: one copy of a stored
// text, none of the steps between.
template <class R>
void RenderValueInto(const R& rec, std::string& out) {
  out.clear();
  if (rec.HasRendering()) {
    out.assign(rec.Rendering());
    return;
  }
  switch (rec.code) {
    case CT_INTEGER:
      AppendInt(out, rec.IntValue());
      return;
    case CT_DOUBLE:
      AppendDouble(out, rec.DoubleValue());
      return;
    case CT_TEXT:
      out.assign(rec.Text());
      return;
    case CT_INTEGER_LIST:
      for (size_t i = 0; i < rec.IntCount(); ++i) {
        if (i) out += ',';
        AppendInt(out, rec.IntAt(i));
      }
      return;
    case CT_DOUBLE_LIST:
      for (size_t i = 0; i < rec.DoubleCount(); ++i) {
        if (i) out += ',';
        AppendDouble(out, rec.DoubleAt(i));
      }
      return;
    default:
      return;
  }
}

template <class R>
std::string RenderValueOf(const R& rec) {
  std::string out;
  RenderValueInto(rec, out);
  return out;
}

}  // namespace detail
}  // namespace Halvex

#endif
