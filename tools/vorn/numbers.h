// The one style numbers take in the command's text output.
#ifndef VORN_TOOLS_VORN_NUMBERS_H
#define VORN_TOOLS_VORN_NUMBERS_H

#include <string>

namespace vorn_tool {

// The shortest text that reads back to the same double. Values whose size is
// between 1e-4 and 1e15 never use an exponent ("0.0001524", "35000"); others
// use one only where it is shorter ("1e-07", "1e+20"). Zero is "0" whatever
// its sign; "nan", "inf" and "-inf" for the rest.
std::string ReadableNumber(double value);

// A length given in metres, in the unit that keeps it readable: "35 µm",
// "1.6 mm", "2 m", "0.5 nm". The digits are those of ReadableNumber after the
// scaling's rounding noise is dropped (15 significant digits), so it is for
// reading; the metre value itself is what machine output carries.
std::string ReadableLength(double metres);

}  // namespace vorn_tool

#endif
