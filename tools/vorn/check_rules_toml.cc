// The TOML reader of the rules file: toml++ parses, and every node keeps the
// line and column toml++ gives it.
#include <string_view>

#include <toml++/toml.h>

#include "check_rules_tree.h"

namespace vorn_tool {

namespace {

SourcePlace PlaceOf(const toml::source_region& region) {
  return SourcePlace{static_cast<int>(region.begin.line), static_cast<int>(region.begin.column)};
}

void Convert(const toml::node& node, RulesNode& out) {
  out.place = PlaceOf(node.source());
  if (const toml::table* table = node.as_table()) {
    out.kind = RulesNode::Kind::kTable;
    for (const auto& [key, value] : *table) {
      RulesNode::Member member;
      member.key = std::string(key.str());
      member.place = PlaceOf(key.source());
      if (member.place.line == 0) member.place = PlaceOf(value.source());
      Convert(value, member.value);
      out.members.push_back(std::move(member));
    }
  } else if (const toml::array* array = node.as_array()) {
    out.kind = RulesNode::Kind::kArray;
    for (const toml::node& item : *array) {
      out.items.emplace_back();
      Convert(item, out.items.back());
    }
  } else if (const auto* text = node.as_string()) {
    out.kind = RulesNode::Kind::kText;
    out.text = text->get();
  } else if (const auto* integer = node.as_integer()) {
    out.kind = RulesNode::Kind::kInteger;
    out.number = static_cast<double>(integer->get());
  } else if (const auto* floating = node.as_floating_point()) {
    out.kind = RulesNode::Kind::kFloat;
    out.number = floating->get();
  } else if (const auto* flag = node.as_boolean()) {
    out.kind = RulesNode::Kind::kBool;
    out.boolean = flag->get();
  } else {
    out.kind = RulesNode::Kind::kOther;  // dates and times
  }
}

}  // namespace

bool ReadTomlRules(const std::string& path, const std::string& text, RulesNode& root, std::string& error) {
  try {
    const toml::table table = toml::parse(std::string_view(text), path);
    Convert(table, root);
    // A document's root has no place of its own; its members do.
    root.place = SourcePlace{1, 1};
    return true;
  } catch (const toml::parse_error& e) {
    const SourcePlace place = PlaceOf(e.source());
    error = path + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
            std::string(e.description());
    return false;
  }
}

}  // namespace vorn_tool
