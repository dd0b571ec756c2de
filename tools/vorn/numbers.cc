#include "numbers.h"

#include <charconv>
#include <cmath>

namespace vorn_tool {

std::string ReadableNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";
  // Long enough for any shortest form, fixed or not, below 1e15.
  char text[64];
  const double size = std::fabs(value);
  const auto result = (size >= 1e-4 && size < 1e15)
                          ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                          : std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return "nan";  // cannot happen with this buffer
  return std::string(text, result.ptr);
}

std::string ReadableLength(double metres) {
  if (!std::isfinite(metres) || metres == 0) return ReadableNumber(metres) + " m";
  struct Unit {
    double scale;
    const char* name;
  };
  static const Unit kUnits[] = {{1, "m"}, {1e3, "mm"}, {1e6, "\xC2\xB5m"}, {1e9, "nm"}};
  const double size = std::fabs(metres);
  const Unit* unit = &kUnits[3];
  for (const auto& candidate : kUnits) {
    if (size * candidate.scale >= 1) {
      unit = &candidate;
      break;
    }
  }
  // 3.5e-05 m times 1e6 is 35.00000000000001: fifteen significant digits
  // drop what the scaling added without touching any digit the value had.
  // to_chars and from_chars ignore the locale, so a decimal comma cannot creep in.
  char rounded[64];
  double scaled = metres * unit->scale;
  const auto written = std::to_chars(rounded, rounded + sizeof rounded, scaled, std::chars_format::general, 15);
  if (written.ec == std::errc()) std::from_chars(rounded, written.ptr, scaled);
  return ReadableNumber(scaled) + " " + unit->name;
}

}  // namespace vorn_tool
