#include "kicad_units.h"

#include "kicad_values.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

constexpr int64_t kLimit = int64_t{1} << 53;

// The parts of a decimal text: sign, all digits without the point, and the
// power of ten that the digit string is to be multiplied by.
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
};

bool Split(std::string_view text, Decimal& out) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  size_t intDigits = 0;
  size_t fracDigits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    out.digits += text[i++];
    ++intDigits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      out.digits += text[i++];
      ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  int64_t exp = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (exp < 100000) exp = exp * 10 + (text[i] - '0');
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return false;
    if (expNegative) exp = -exp;
  }
  if (i != text.size()) return false;
  out.exponent = exp - static_cast<int64_t>(fracDigits);
  return true;
}

}  // namespace

bool MillimetresToNanometres(std::string_view text, int64_t& nanometres) {
  Decimal d;
  if (!Split(text, d)) return false;
  // One millimetre is 10^6 nanometres.
  const int64_t exp = d.exponent + 6;
  // Drop leading zeros so the length test below counts significant digits.
  size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    nanometres = 0;
    return true;
  }
  std::string digits = d.digits.substr(first);
  int64_t value = 0;
  if (exp >= 0) {
    if (static_cast<int64_t>(digits.size()) + exp > 16) return false;
    for (char ch : digits) value = value * 10 + (ch - '0');
    for (int64_t k = 0; k < exp; ++k) value *= 10;
  } else {
    const int64_t drop = -exp;  // digits below a nanometre
    const int64_t keep = static_cast<int64_t>(digits.size()) - drop;
    if (keep > 16) return false;
    for (int64_t k = 0; k < keep; ++k) value = value * 10 + (digits[static_cast<size_t>(k)] - '0');
    const bool roundUp = keep >= 0 && static_cast<size_t>(keep) < digits.size() &&
                         digits[static_cast<size_t>(keep)] >= '5';
    if (roundUp) ++value;
  }
  if (value > kLimit) return false;
  nanometres = d.negative ? -value : value;
  return true;
}

bool ParseDecimal(std::string_view text, double& value) {
  Decimal d;
  if (!Split(text, d)) return false;
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') ++begin;  // from_chars takes no plus sign
  double parsed = 0.0;
  const auto result = std::from_chars(begin, text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string MillimetreText(int64_t nm) {
  const std::string sign = nm < 0 ? "-" : "";
  const uint64_t v = nm < 0 ? static_cast<uint64_t>(-nm) : static_cast<uint64_t>(nm);
  std::string frac = std::to_string(v % 1000000);
  frac.insert(0, 6 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return sign + std::to_string(v / 1000000) + (frac.empty() ? "" : "." + frac) + "mm";
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
