// Numbers of an IPC-2581 file, from their decimal text. Lengths become whole
// nanometres exactly (no binary floating point on the way); other values are
// doubles read without regard to the locale.
#ifndef VORN_IPC2581_IPC_NUMBERS_H
#define VORN_IPC2581_IPC_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn_ipc {

// Nanometres in one unit of CadHeader@units: INCH, MILLIMETER, MICRON; empty
// for any other word.
std::optional<int64_t> NanometresPerUnit(std::string_view units);

// The decimal text ("1.6062", "-0.5", "5E-3", "+.25") times nmPerUnit,
// rounded to whole nanometres, halves away from zero. Empty for text that is
// no decimal number or a length beyond 2^53 nm (where a double stops holding
// every whole number).
std::optional<int64_t> LengthNm(std::string_view text, int64_t nmPerUnit);

// A finite decimal number as a double; empty otherwise.
std::optional<double> Number(std::string_view text);

}  // namespace vorn_ipc

#endif
