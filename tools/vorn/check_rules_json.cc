// The JSON reader of the rules file. nlohmann-json gives a place only for a
// syntax error; the members of a file that parses are named by their path.
#include <string>

#include <nlohmann/json.hpp>

#include "check_rules_tree.h"

namespace vorn_tool {

namespace {

using Json = nlohmann::ordered_json;

void Convert(const Json& value, RulesNode& out) {
  switch (value.type()) {
    case Json::value_t::object:
      out.kind = RulesNode::Kind::kTable;
      for (const auto& [key, member] : value.items()) {
        RulesNode::Member m;
        m.key = key;
        Convert(member, m.value);
        out.members.push_back(std::move(m));
      }
      break;
    case Json::value_t::array:
      out.kind = RulesNode::Kind::kArray;
      for (const Json& item : value) {
        out.items.emplace_back();
        Convert(item, out.items.back());
      }
      break;
    case Json::value_t::string:
      out.kind = RulesNode::Kind::kText;
      out.text = value.get<std::string>();
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      out.kind = RulesNode::Kind::kInteger;
      out.number = value.get<double>();
      break;
    case Json::value_t::number_float:
      out.kind = RulesNode::Kind::kFloat;
      out.number = value.get<double>();
      break;
    case Json::value_t::boolean:
      out.kind = RulesNode::Kind::kBool;
      out.boolean = value.get<bool>();
      break;
    default:
      out.kind = RulesNode::Kind::kOther;  // null
      break;
  }
}

// Line and column (in characters, from 1) of a byte offset.
SourcePlace PlaceAt(const std::string& text, size_t byte) {
  SourcePlace place{1, 1};
  const size_t end = byte < text.size() ? byte : text.size();
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++place.column;
    }
  }
  return place;
}

// nlohmann's message without its "[json.exception...]" prefix and place.
std::string Reason(const std::string& what) {
  std::string reason = what;
  const auto bracket = reason.find("] ");
  if (reason.compare(0, 1, "[") == 0 && bracket != std::string::npos) reason = reason.substr(bracket + 2);
  const auto colon = reason.find(": ");
  if (reason.compare(0, 11, "parse error") == 0 && colon != std::string::npos) reason = reason.substr(colon + 2);
  return reason;
}

}  // namespace

bool ReadJsonRules(const std::string& path, const std::string& text, RulesNode& root, std::string& error) {
  try {
    const Json document = Json::parse(text);
    if (!document.is_object()) {
      error = path + ": the rules are a JSON object, not " + document.type_name();
      return false;
    }
    Convert(document, root);
    return true;
  } catch (const Json::parse_error& e) {
    // e.byte is one past the character that stopped the parse.
    const SourcePlace place = PlaceAt(text, e.byte > 0 ? e.byte - 1 : 0);
    error = path + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + Reason(e.what());
    return false;
  }
}

}  // namespace vorn_tool
