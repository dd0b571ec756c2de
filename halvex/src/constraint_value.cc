#include "constraint_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Halvex {
namespace detail {

const char* ValueCodeName(int code) {
  switch (code) {
    case 1: return "an integer";
    case 2: return "a double";
    case 3: return "text";
    case 4: return "an integer list";
    case 5: return "a double list";
    case 6: return "an other value";
    default: return "no value";
  }
}

std::string FormatDouble(double value) {
  std::string out;
  AppendDouble(out, value);
  return out;
}

void AppendDouble(std::string& out, double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void AppendInt(std::string& out, int32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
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

// The decimal number text (IsDecimalNumber) as a double with '.' for its
// point whatever the locale; beyond the range of a double, +-HUGE_VAL or a
// signed zero, as strtod gives them.
double DecimalToDouble(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  double d = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: which, from the place of the first nonzero digit.
    long long place = 0;
    size_t i = 0;
    while (i < t.size() && t[i] == '0') ++i;
    size_t whole = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++whole;
    if (whole > 0) {
      place = static_cast<long long>(whole);
    } else if (i < t.size() && t[i] == '.') {
      for (++i; i < t.size() && t[i] == '0'; ++i) --place;
    }
    const size_t e = t.find_first_of("eE");
    if (e != std::string_view::npos) {
      long long exp = 0;
      size_t k = e + 1;
      const bool minus = k < t.size() && t[k] == '-';
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
      for (; k < t.size() && exp < 100000; ++k) exp = exp * 10 + (t[k] - '0');
      place += minus ? -exp : exp;
    }
    d = place > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -d : d;
}

bool TextNumber(std::string_view text, double& d, bool& whole, int32_t& i) {
  if (!IsDecimalNumber(text)) return false;  // then without a zero byte
  d = DecimalToDouble(text);
  whole = std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
          d <= std::numeric_limits<int32_t>::max();
  if (whole) i = static_cast<int32_t>(d);
  return true;
}

void FillText(std::string_view text, ConstraintData& data) {
  // The answer is the text up to a zero byte, as a C string would be.
  data.StringValue.str().assign(text.substr(0, text.find('\0')));
  double d = 0;
  bool whole = false;
  int32_t i = 0;
  if (TextNumber(text, d, whole, i)) {
    data.DoubleValue = d;
    if (whole) data.IntValue = i;
  }
}



}  // namespace detail
}  // namespace Halvex
