#include "units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "numbers.h"

namespace vorn_tool {

namespace {

LengthUnit chosen = LengthUnit::kReadable;

struct UnitInfo {
  const char* word;      // as --units takes it
  const char* name;      // as the text output writes it
  int64_t nanometres;    // in one unit
  int decimals;          // enough for every whole nanometre
};

const UnitInfo& Info(LengthUnit unit) {
  static const UnitInfo kUnits[] = {
      {"mm", "mm", 1000000, 6}, {"mil", "mil", 25400, 5}, {"um", "\xC2\xB5m", 1000, 3}, {"m", "m", 1000000000, 9}};
  switch (unit) {
    case LengthUnit::kMil:
      return kUnits[1];
    case LengthUnit::kMicrometre:
      return kUnits[2];
    case LengthUnit::kMetre:
      return kUnits[3];
    default:
      return kUnits[0];
  }
}

// Above this the integer arithmetic below could overflow (10^15 nm is 1000 km).
constexpr double kExactLimit = 1e15;

// Whole nanometres as a decimal of the unit, in integer arithmetic so that no
// binary fraction shows: 35000 nm is "0.035" mm, never 0.035000000000000003.
std::string Exact(int64_t nm, const UnitInfo& unit) {
  const bool negative = nm < 0;
  const int64_t size = negative ? -nm : nm;
  int64_t scale = 1;
  for (int i = 0; i < unit.decimals; ++i) scale *= 10;
  // size * scale / unit.nanometres, rounded half away from zero, with the
  // fraction reduced first (mil: 100000 / 25400 is 500 / 127), so that the
  // product stays far below 2^63 for sizes up to kExactLimit.
  const int64_t common = std::gcd(scale, unit.nanometres);
  const int64_t num = scale / common;
  const int64_t den = unit.nanometres / common;
  const int64_t steps = (size * num + den / 2) / den;  // of 1/scale units
  std::string digits = std::to_string(steps / scale);
  std::string fraction = std::to_string(steps % scale);
  fraction.insert(0, static_cast<size_t>(unit.decimals) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) digits += "." + fraction;
  if (negative && steps != 0) digits.insert(0, "-");
  return digits;
}

// Fifteen significant digits drop what a scaling added (35.00000000000001)
// without touching a digit the value had.
std::string Rounded(double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  if (written.ec == std::errc()) std::from_chars(text, written.ptr, value);
  return ReadableNumber(value);
}

std::string InUnit(double nanometres, double metres, bool fromMetres, LengthUnit unit) {
  const UnitInfo& info = Info(unit);
  if (std::isfinite(nanometres) && std::fabs(nanometres) <= kExactLimit) {
    const double whole = std::round(nanometres);
    // A metre value is whole nanometres when it is exactly what the library
    // makes of them (shared/units.h divides by 1e9).
    const bool isWhole = fromMetres ? whole / 1e9 == metres : whole == nanometres;
    if (isWhole) return Exact(static_cast<int64_t>(whole), info) + " " + info.name;
  }
  return Rounded(nanometres / static_cast<double>(info.nanometres)) + " " + info.name;
}

// Each key below holds a length in whole nanometres: the ones the library
// reads as lengths (HEIGHT, TRACE_WIDTH, TYP_TRACE_WIDTH, FT_TRACE_WIDTH),
// the ones the KiCad import writes (docs/kicad-import.md), and the key
// tables' other widths, clearances and lengths. Sorted, for the search.
const char* const kLengthKeys[] = {
    "BOARD_THICKNESS",   "DIFF_SPACING",      "DP_MDC",           "DP_SPACE",         "DP_TRACE_WIDTH",
    "DP_VIA_GAP",        "EXP_TRACE_WIDTH",   "EXT_LAYER_LENGTH", "FT_TRACE_WIDTH",   "HEIGHT",
    "INT_LAYER_LENGTH",  "MASK_TO_PAD",       "MASK_TO_RESISTOR", "MASK_TO_TRACE",    "MASK_TO_VIA",
    "MATCH_TOLERANCE",   "MAX_PARALLEL_LEN",  "MICROVIA_DIAMETER", "MICROVIA_DRILL",  "MIN_TRACE_WIDTH",
    "PAD2RESISTOR",      "PAD_TO_PAD",        "PAD_TO_PLANE",     "PAD_TO_VIA",       "PIN_PACKAGE_LENGTH",
    "PLANE_TO_PLANE",    "RESISTOR_TO_PAD",   "RESISTOR_TO_RESISTOR", "RESISTOR_TO_TRACE", "RESISTOR_TO_VIA",
    "SMDPAD_TO_TRACE",   "SMDPAD_TO_VIA",     "STUB_LENGTH",      "TRACE2RESISTOR",   "TRACE_TO_PAD",
    "TRACE_TO_PLANE",    "TRACE_TO_TRACE",    "TRACE_TO_VIA",     "TRACE_WIDTH",      "TYP_TRACE_WIDTH",
    "VIA_DIAMETER",      "VIA_DRILL",         "VIA_TO_PLANE",     "VIA_TO_VIA",       "ZZ_WIDTH",
    "Z_SMDPAD_TO_TRACE", "Z_TRACE_TO_PAD",    "Z_TRACE_TO_PLANE", "Z_TRACE_TO_TRACE", "Z_TRACE_TO_VIA",
};

}  // namespace

bool ParseLengthUnit(const std::string& word, LengthUnit& unit) {
  const LengthUnit all[] = {LengthUnit::kMillimetre, LengthUnit::kMil, LengthUnit::kMicrometre, LengthUnit::kMetre};
  for (const LengthUnit candidate : all) {
    if (word == Info(candidate).word) {
      unit = candidate;
      return true;
    }
  }
  return false;
}

const char* LengthUnitWords() { return "mm, mil, um, m"; }

std::string LengthIn(double metres, LengthUnit unit) {
  if (unit == LengthUnit::kReadable) return ReadableLength(metres);
  return InUnit(metres * 1e9, metres, true, unit);
}

std::string NanometresIn(double nanometres, LengthUnit unit) {
  if (unit == LengthUnit::kReadable) return ReadableLength(nanometres / 1e9);
  return InUnit(nanometres, 0, false, unit);
}

void ChooseTextLengthUnit(LengthUnit unit) { chosen = unit; }
LengthUnit TextLengthUnit() { return chosen; }

std::string LengthText(double metres) { return LengthIn(metres, chosen); }

bool IsLengthKey(const std::string& key) {
  const char* const* end = kLengthKeys + sizeof kLengthKeys / sizeof kLengthKeys[0];
  const char* const* it = std::lower_bound(kLengthKeys, end, key,
                                           [](const char* a, const std::string& b) { return std::strcmp(a, b.c_str()) < 0; });
  return it != end && key == *it;
}

}  // namespace vorn_tool
