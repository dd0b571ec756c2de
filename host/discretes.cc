/*
 * Maps component names and part numbers to discrete-type codes. ParseDiscretes turns the
 * classification text into groups of a code and its prefixes, and ClassifyByPrefixes walks those
 * groups for a name. PartNumberType compares a whole part number with a shorter word list of its
 * own. Type words are matched without regard to case, prefixes exactly as written.
 */
#include "host/discretes.h"

#include <string_view>

namespace vorn {
namespace {

// The words of the discrete types, matched without regard to case.
struct TypeWord {
  const char* word;
  int code;
};
constexpr TypeWord kDiscreteWords[] = {{"IC", kIc},
                                       {"RESISTOR", kResistor},
                                       {"CAPACITOR", kCapacitor},
                                       {"INDUCTOR", kInductor},
                                       {"CONNECTOR", kConnector},
                                       {"DIODE", kDiode}};
// A part number names only these.
constexpr TypeWord kPartNumberWords[] = {
    {"CAPACITOR", kCapacitor}, {"INDUCTOR", kInductor}, {"RESISTOR", kResistor}};

bool EqualsIgnoringCase(std::string_view text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(text[i]) != upper(word[i])) return false;
  }
  // Both must end together, so "RES" does not match "RESISTOR".
  return i == text.size() && word[i] == '\0';
}

// The code of a type word; 0 for a word outside the list.
template <size_t N>
int CodeOfWord(const TypeWord (&words)[N], std::string_view text) {
  for (const TypeWord& w : words)
    if (EqualsIgnoringCase(text, w.word)) return w.code;
  return 0;
}

}  // namespace

DiscretePrefixes ParseDiscretes(const std::string& discretes) {
  const std::string_view text(discretes);
  DiscretePrefixes out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    // The last group needs no ';': end becomes the text's size, pos then passes it and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view group = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t equals = group.find('=');
    // Skips a group with no '=' or with nothing before it, such as "R1" or "=R".
    if (group.empty() || equals == std::string_view::npos || equals == 0) continue;
    const int code = CodeOfWord(kDiscreteWords, group.substr(0, equals));
    if (code == 0) continue;
    DiscretePrefixes::Group& g = out.groups.emplace_back();
    g.code = code;
    std::string_view list = group.substr(equals + 1);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      // Without a comma the count is npos, which takes the whole rest: "R,RN" gives "R", then
      // "RN". Spaces are kept as part of a prefix.
      g.prefixes.emplace_back(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  return out;
}

int ClassifyByPrefixes(const DiscretePrefixes& discretes, const std::string& name) {
  int result = kIc;
  size_t best = 0;
  for (const DiscretePrefixes::Group& g : discretes.groups) {
    for (const std::string& prefix : g.prefixes) {
      if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        // With "R" in a resistor group and "RN" in a later capacitor group, "RN5" first gets 2 at
        // length 1, then 3 at length 2. On equal lengths the earlier group stays.
        if (prefix.size() > best) {
          result = g.code;
          best = prefix.size();
        }
        // Ends this group even if a longer prefix follows: "R,RN" counts as length 1 for "RN5".
        break;
      }
    }
  }
  return result;
}

int ClassifyByPrefixes(const std::string& discretes, const std::string& name) {
  return ClassifyByPrefixes(ParseDiscretes(discretes), name);
}

int PartNumberType(const std::string& partNumber) { return CodeOfWord(kPartNumberWords, partNumber); }

}  // namespace vorn
