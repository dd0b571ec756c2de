#include "shared/decimal_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vorn {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// For a number from_chars finds out of range: whether it is too large (rather
// than too small). The decimal exponent of its first significant digit
// decides: only the far ends of the range are out of it.
bool TooLarge(const char* p) {
  if (*p == '+' || *p == '-') ++p;
  long long scale = 0;  // digits before the point, or minus zeros after it
  bool significant = false;
  for (; IsDigit(*p); ++p) {
    significant |= *p != '0';
    if (significant) ++scale;
  }
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p) {
      if (!significant && *p == '0') --scale;
      significant |= *p != '0';
    }
  }
  long long exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; IsDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return scale + exponent > 0;
}

}  // namespace

size_t DecimalLength(const char* text, bool& anyNonZeroDigit) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  size_t digits = 0;
  anyNonZeroDigit = false;
  for (; IsDigit(*p); ++p, ++digits) anyNonZeroDigit |= *p != '0';
  if (*p == '.') {
    ++p;
    for (; IsDigit(*p); ++p, ++digits) anyNonZeroDigit |= *p != '0';
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  return static_cast<size_t>(p - text);
}

double ReadDecimalPrefix(const char* text) {
  if (text == nullptr) return 0.0;
  while (IsBlank(*text)) ++text;
  bool nonZero = false;
  const size_t length = DecimalLength(text, nonZero);
  if (length == 0) return 0.0;
  const bool negative = *text == '-';
  // from_chars reads '.' whatever the locale, but takes no '+'.
  const char* first = *text == '+' ? text + 1 : text;
  double number = 0.0;
  const std::from_chars_result read = std::from_chars(first, text + length, number, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range) {
    number = TooLarge(text) ? HUGE_VAL : 0.0;
    return negative ? -number : number;
  }
  return read.ec == std::errc() ? number : 0.0;
}

}  // namespace vorn
