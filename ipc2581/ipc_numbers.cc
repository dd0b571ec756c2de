#include "ipc_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vorn_ipc {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// Whole units above this are no board's length (and keep the sums below in 64 bits).
constexpr uint64_t kMaxWholeUnits = 1000000000;  // 10^9
// Fraction digits kept: every rounding boundary of the three units is a
// decimal of at most 7 fraction digits, so cutting after 9 never moves a
// result across one.
constexpr int kFractionDigits = 9;
constexpr uint64_t kFractionScale = 1000000000;  // 10^9
constexpr int64_t kMaxExactNm = int64_t{1} << 53;

}  // namespace

std::optional<int64_t> NanometresPerUnit(std::string_view units) {
  if (units == "MILLIMETER") return 1000000;
  if (units == "MICRON") return 1000;
  if (units == "INCH") return 25400000;
  return std::nullopt;
}

std::optional<int64_t> LengthNm(std::string_view text, int64_t nmPerUnit) {
  text = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The digits with the position of the decimal point among them.
  std::string digits;
  long point = -1;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (digits.empty() && c == '0' && point < 0) continue;  // leading zeros of the whole part
      if (digits.size() > 64) {
        if (point >= 0) continue;  // fraction digits far beyond what counts
        return std::nullopt;       // a whole part this long is out of range anyway
      }
      digits.push_back(c);
    } else if (c == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (point < 0) point = static_cast<long>(digits.size());
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    point += expNegative ? -exponent : exponent;
  }
  if (i != text.size()) return std::nullopt;
  // Whole part: digits before point; fraction: the kFractionDigits after it.
  uint64_t whole = 0;
  uint64_t fraction = 0;
  for (long k = 0; k < point; ++k) {
    const int d = k < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(k)] - '0' : 0;
    whole = whole * 10 + static_cast<uint64_t>(d);
    if (whole > kMaxWholeUnits) return std::nullopt;
  }
  for (long k = point; k < point + kFractionDigits; ++k) {
    const int d = k >= 0 && k < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(k)] - '0' : 0;
    fraction = fraction * 10 + static_cast<uint64_t>(d);
  }
  const uint64_t unit = static_cast<uint64_t>(nmPerUnit);
  // fraction * unit stays below 10^9 * 2.54 * 10^7; half a scale rounds up in magnitude.
  const uint64_t fractionNm = (fraction * unit + kFractionScale / 2) / kFractionScale;
  const uint64_t magnitude = whole * unit + fractionNm;
  if (magnitude > static_cast<uint64_t>(kMaxExactNm)) return std::nullopt;
  const int64_t nm = static_cast<int64_t>(magnitude);
  return negative ? -nm : nm;
}

std::optional<double> Number(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace vorn_ipc
