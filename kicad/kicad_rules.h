// Custom design rules (.kicad_dru, KiCad 6 and later) that select nets by
// class or by name, turned into constraint values on those classes or nets.
// A rule the database cannot hold is left out with its reason.
#ifndef VORN_KICAD_RULES_H
#define VORN_KICAD_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Halvex {
namespace detail {
namespace kicad {

struct RuleValue {
  enum class Kind { Length, Count, Text } kind = Kind::Length;
  std::string key;
  int64_t number = 0;  // nm for a length, else the count
  std::string text;
};

struct CustomRule {
  std::string name;
  bool byClass = false;              // A.NetClass == '...' (else A.NetName)
  std::vector<std::string> targets;  // class or net names; KiCad's wildcards allowed
  std::vector<RuleValue> values;     // in the order the constraints come
  std::string skipped;               // what of the rule was left out, and why; empty when nothing
  size_t offset = 0;
};

// Reads a rules file. Rules that cannot be imported at all are not returned;
// each of them, and each left-out part of a returned rule, gives one warning
// "SOURCE:LINE:COLUMN: ...". A malformed file gives one warning and no rules.
std::vector<CustomRule> ReadRules(std::string_view text, const std::string& source,
                                  std::vector<std::string>& warnings);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
