#include "constraint_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Halvex {
namespace detail {

std::string FormatDouble(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

bool IsDecimalNumber(std::string_view t) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

void FillValue(const ConstraintRec& rec, ConstraintData& data) {
  data.Type = rec.code;
  switch (rec.code) {
    case CT_INTEGER:
      data.IntValue = rec.intValue;
      data.DoubleValue = rec.intValue;
      break;
    case CT_DOUBLE:
      data.DoubleValue = rec.doubleValue;
      break;
    case CT_TEXT:
      data.StringValue = rec.text.c_str();
      if (IsDecimalNumber(rec.text)) {
        const double d = std::strtod(rec.text.c_str(), nullptr);
        data.DoubleValue = d;
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
            d <= std::numeric_limits<int32_t>::max())
          data.IntValue = static_cast<int32_t>(d);
      }
      break;
    case CT_INTEGER_LIST:
      data.IntList.Clear();
      for (int32_t v : rec.ints) data.IntList.Add(v);
      break;
    case CT_DOUBLE_LIST:
      data.DoubleList.Clear();
      for (double v : rec.doubles) data.DoubleList.Add(v);
      break;
    default:
      break;
  }
}

std::string RenderValue(const ConstraintRec& rec) {
  if (rec.hasRendering) return rec.rendering;
  std::string out;
  switch (rec.code) {
    case CT_INTEGER:
      return std::to_string(rec.intValue);
    case CT_DOUBLE:
      return FormatDouble(rec.doubleValue);
    case CT_TEXT:
      return rec.text;
    case CT_INTEGER_LIST:
      for (size_t i = 0; i < rec.ints.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(rec.ints[i]);
      }
      return out;
    case CT_DOUBLE_LIST:
      for (size_t i = 0; i < rec.doubles.size(); ++i) {
        if (i) out += ',';
        out += FormatDouble(rec.doubles[i]);
      }
      return out;
    default:
      return out;
  }
}

}  // namespace detail
}  // namespace Halvex
