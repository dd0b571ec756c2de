/*
 * Builds the link targets and value texts that the page's sections share. A prefix and a name make
 * an id; the ids added up front decide whether a link is written, while a second set remembers
 * which ids have been placed, so that each goes out once. Constraint and component values are
 * turned into text with a unit.
 */
#include "report_links.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "html.h"
#include "render.h"
#include "units.h"

namespace vorn_tool {

// The ~ is itself outside the kept set and becomes ~7E, so an escaped byte can't be confused with
// a literal one: "A B" under "net-" gives net-A~20B.
std::string AnchorId(const std::string& prefix, const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string id = prefix;
  for (const char c : name) {
    // Where char is signed, a byte above 127 would be negative and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '.' ||
        byte == '-' || byte == '_') {
      id += c;
    } else {
      id += '~';
      id += kHex[byte >> 4];
      id += kHex[byte & 15];
    }
  }
  return id;
}

std::string PageAnchors::Place(const std::string& prefix, const std::string& name) {
  const std::string id = AnchorId(prefix, name);
  if (!placed_.insert(id).second) return {};
  return " id=\"" + Escape(id) + "\"";
}

std::string PageAnchors::Link(const std::string& prefix, const std::string& name, const std::string& text) const {
  if (!Has(prefix, name)) return Escape(text);
  return "<a href=\"#" + Escape(AnchorId(prefix, name)) + "\">" + Escape(text) + "</a>";
}

std::string ValueText(const Json& constraint, const std::string& key) {
  // Both the text and its number are needed: only when they agree is the text a bare count of
  // nanometres that can be converted.
  if (IsLengthKey(key)) {
    const Json text = constraint.value("text", Json());
    const auto number = constraint.find("double");
    if (text.is_string() && number != constraint.end() && number->is_number()) {
      const auto& written = text.get_ref<const std::string&>();
      double read = 0;
      const char* end = written.data() + written.size();
      const auto parsed = std::from_chars(written.data(), end, read);
      // A text such as "50mm" carries its unit already and stays as written.
      if (!written.empty() && parsed.ec == std::errc() && parsed.ptr == end && read == number->get<double>()) {
        return NanometresIn(read, TextLengthUnit());
      }
    }
  }
  return ConstraintText(constraint, key);
}

std::string ConstraintList(const Json& constraints) {
  std::string out;
  for (auto it = constraints.begin(); it != constraints.end(); ++it) {
    out += (out.empty() ? "" : ", ") + it.key() + " = " + ValueText(*it, it.key());
  }
  return out;
}

const char* DiscreteTypeWord(int discreteType) {
  static const char* const kWords[] = {"IC", "resistor", "capacitor", "inductor", "connector", "diode"};
  return discreteType >= 1 && discreteType <= 6 ? kWords[discreteType - 1] : "";
}

std::string ComponentValueText(int discreteType, double value) {
  static const char* const kUnits[] = {"\xCE\xA9", "F", "H"};  // resistor, capacitor, inductor
  // Zero, infinities and NaN give no usable power of 1000, so they leave before the cast to int.
  if (discreteType < 2 || discreteType > 4 || value == 0 || !std::isfinite(value)) return {};
  static const char* const kPrefixes[] = {"f", "p", "n", "\xC2\xB5", "m", "", "k", "M", "G", "T"};
  // For 4700 ohms log10 is 3.67, a third of it floors to 1, and the result is 4.7 with "k". The
  // clamp to -5..4 keeps power + 5 inside the ten prefixes.
  int power = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3));
  if (power < -5) power = -5;
  if (power > 4) power = 4;
  // 12 significant digits drop the scaling's rounding noise (1e-07 F is 100 nF).
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.12g", value / std::pow(1000.0, power));
  return std::string(digits) + " " + kPrefixes[power + 5] + kUnits[discreteType - 2];
}

}  // namespace vorn_tool
