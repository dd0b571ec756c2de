// The rules file as a tree of places and values, whatever its syntax: the
// TOML and JSON readers each make one, and one validator reads it.
#ifndef VORN_TOOLS_VORN_CHECK_RULES_TREE_H
#define VORN_TOOLS_VORN_CHECK_RULES_TREE_H

#include <string>
#include <utility>
#include <vector>

#include "check_rules.h"

namespace vorn_tool {

struct RulesNode {
  enum class Kind { kTable, kArray, kText, kInteger, kFloat, kBool, kOther };
  Kind kind = Kind::kOther;
  SourcePlace place;
  std::string text;
  double number = 0.0;
  bool boolean = false;
  struct Member;
  std::vector<Member> members;  // a table's, in file order
  std::vector<RulesNode> items;  // an array's
};

struct RulesNode::Member {
  std::string key;
  SourcePlace place;  // of the key
  RulesNode value;
};

// "a table", "an integer", ... for messages.
const char* KindWords(RulesNode::Kind kind);

// Each false with one line in error, already prefixed with path and place.
bool ReadTomlRules(const std::string& path, const std::string& text, RulesNode& root, std::string& error);
bool ReadJsonRules(const std::string& path, const std::string& text, RulesNode& root, std::string& error);

}  // namespace vorn_tool

#endif
