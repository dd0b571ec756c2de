#include "discretes.h"

#include <cctype>

namespace vorn_tool {

namespace {

const char* const kTypeWords[] = {"IC", "RESISTOR", "CAPACITOR", "INDUCTOR", "CONNECTOR", "DIODE"};

bool IsTypeWord(const std::string& word) {
  for (const char* known : kTypeWords) {
    std::string upper;
    for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == known) return true;
  }
  return false;
}

bool IsPrefixChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte != 0x7f && c != '=' && c != ';' && c != ',';
}

}  // namespace

std::string DiscretesProblem(const std::string& text) {
  if (text.empty()) return "empty; give groups such as RESISTOR=R,RN;CAPACITOR=C";
  size_t pos = 0;
  bool any = false;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    const std::string group = text.substr(pos, end - pos);
    pos = end + 1;
    if (group.empty()) continue;  // "A=B;" ends with an empty group
    any = true;
    const size_t equals = group.find('=');
    if (equals == std::string::npos) return "\"" + group + "\" is not TYPE=PREFIX,...";
    const std::string word = group.substr(0, equals);
    if (!IsTypeWord(word)) {
      return "\"" + word + "\" is not a type (IC, RESISTOR, CAPACITOR, INDUCTOR, CONNECTOR or DIODE)";
    }
    const std::string list = group.substr(equals + 1);
    size_t start = 0;
    while (true) {
      const size_t comma = list.find(',', start);
      const std::string prefix = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (prefix.empty()) return "\"" + group + "\" has an empty prefix";
      for (char c : prefix) {
        if (!IsPrefixChar(c)) return "\"" + group + "\": a prefix holds a space, '=' or a control character";
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return any ? std::string() : "no TYPE=PREFIX group";
}

}  // namespace vorn_tool
