// ParseValueWithUnit on any text, with each combination of its flags; what
// it reads is printed back by the formatting helpers into buffers of the
// exact size they are given, and the natural ordering is checked for
// symmetry on the two halves of the input.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/misc_string.h"

namespace ms = vorn::Misc_String;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  // Exactly the text and its terminator: reading past it is caught.
  std::vector<char> text(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
  text.push_back('\0');

  double value = -1.0;
  const bool ok = ms::ParseValueWithUnit(text.data(), value, flags & 1, flags & 2, flags & 4);
  if (!ok && value != 0.0) std::abort();  // a failed read gives 0
  if (ok && !std::isfinite(value)) std::abort();

  const size_t count = (flags >> 3) & 31;
  std::vector<char> out(count + 1);
  char unit[ms::kUnitBufferSize];
  char* units[] = {unit, nullptr};
  for (char* u : units) {
    ms::FormatLength(value, out.data(), count, u, flags & 1);
    ms::FormatCapacitance(value, out.data(), count, u);
    ms::FormatInductance(value, out.data(), count, u);
    ms::FormatResistance(value, out.data(), count, u);
    ms::FormatFrequency(value, out.data(), count, u);
    ms::FormatTime(value, out.data(), count, u);
    ms::FormatVoltage(value, out.data(), count, u);
  }

  const size_t half = (text.size() - 1) / 2;
  const std::string a(text.data(), half), b(text.data() + half);
  if (ms::CompareNatural(a.c_str(), b.c_str()) != -ms::CompareNatural(b.c_str(), a.c_str())) std::abort();
  if (ms::CompareNatural(a.c_str(), a.c_str()) != 0) std::abort();

  std::vector<char> copy = text;
  ms::TrimLeadingSpaces(copy.data());
  ms::RemoveWhitespaceAndDots(copy.data());
  return 0;
}
