#include "kicad_rules.h"

#include <cctype>

#include "kicad_sexpr.h"
#include "kicad_units.h"
#include "kicad_values.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

using Token = Reader::Token;

std::string Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// One test of the condition: "A.NetClass == 'X'" or "A.NetName == 'X'" (B for
// the other item is the same test here, since both sides are one net).
bool ParseTest(const std::string& test, std::string& property, std::string& value) {
  const size_t eq = test.find("==");
  if (eq == std::string::npos) return false;
  const std::string left = Trim(std::string_view(test).substr(0, eq));
  const std::string right = Trim(std::string_view(test).substr(eq + 2));
  if (left.size() < 3 || (left[0] != 'A' && left[0] != 'B') || left[1] != '.') return false;
  property = left.substr(2);
  if (property != "NetClass" && property != "NetName") return false;
  if (right.size() < 2 || (right.front() != '\'' && right.front() != '"') || right.back() != right.front()) return false;
  value = right.substr(1, right.size() - 2);
  return value.find_first_of("'\"") == std::string::npos;
}

// A length as the rules write it: a number and a unit (mm, mil, in, um; mm
// when none is given), to nanometres.
bool RuleLength(const std::string& text, int64_t& nm) {
  std::string_view s = text;
  std::string_view unit;
  size_t end = s.size();
  while (end > 0 && std::isalpha(static_cast<unsigned char>(s[end - 1]))) --end;
  unit = s.substr(end);
  s = s.substr(0, end);
  if (unit.empty() || unit == "mm") return MillimetresToNanometres(s, nm);
  double value = 0.0;
  if (!ParseDecimal(s, value)) return false;
  double factor = 0.0;
  if (unit == "um") factor = 1e3;
  else if (unit == "mil") factor = 25400.0;
  else if (unit == "in") factor = 25400000.0;
  else return false;
  const double result = value * factor;
  if (!(result > -9e15 && result < 9e15)) return false;
  nm = static_cast<int64_t>(result < 0 ? result - 0.5 : result + 0.5);
  return true;
}

class RuleReader {
 public:
  RuleReader(std::string_view text, const std::string& source, std::vector<std::string>& warnings)
      : text_(text), source_(source), warnings_(warnings) {}

  std::vector<CustomRule> Read();

 private:
  void Warn(size_t offset, const std::string& what) { warnings_.push_back(PlaceMessage(text_, source_, offset, what)); }
  void Rule(const Node& node, std::vector<CustomRule>& rules);
  // Adds the values one constraint gives; what it cannot give goes to skipped.
  void Constraint(const Node& c, bool byClass, CustomRule& rule, std::vector<std::string>& skipped);

  std::string_view text_;
  std::string source_;
  std::vector<std::string>& warnings_;
};

std::vector<CustomRule> RuleReader::Read() {
  std::vector<CustomRule> rules;
  std::vector<Node> lists;
  try {
    Reader reader(text_, source_);
    for (;;) {
      const Token token = reader.Next();
      if (token == Token::End) break;
      if (token != Token::Open) reader.Fail(reader.TokenOffset(), "expected a list");
      const size_t open = reader.TokenOffset();
      if (reader.Next() != Token::Atom) reader.Fail(reader.TokenOffset(), "expected the list's name");
      Node head;
      head.text = reader.Text();
      head.offset = reader.TokenOffset();
      lists.push_back(reader.ReadList(open, std::move(head), {}));
    }
  } catch (const ParseError& e) {
    warnings_.push_back(std::string(e.what()) + "; no custom rule is imported");
    return rules;
  }
  for (const Node& node : lists)
    if (node.Head() == "rule") Rule(node, rules);
  return rules;
}

void RuleReader::Rule(const Node& node, std::vector<CustomRule>& rules) {
  CustomRule rule;
  rule.offset = node.offset;
  const std::string* name = node.Arg(1);
  rule.name = name != nullptr ? *name : std::string();
  const std::string label = "custom rule \"" + rule.name + "\"";
  const auto drop = [&](const std::string& why) { Warn(node.offset, label + " is not imported: " + why); };
  if (name == nullptr) return drop("it has no name");

  const Node* condition = node.Child("condition");
  const std::string* expression = condition != nullptr ? condition->Arg(1) : nullptr;
  if (expression == nullptr) return drop("it has no condition, and applies to every item");
  std::string property;
  for (size_t start = 0;;) {
    const size_t bar = expression->find("||", start);
    const std::string test = expression->substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    std::string p, value;
    if (!ParseTest(test, p, value))
      return drop("its condition \"" + *expression + "\" is not a test of net classes or net names joined by ||");
    if (!property.empty() && p != property) return drop("its condition tests both net classes and net names");
    property = p;
    rule.targets.push_back(value);
    if (bar == std::string::npos) break;
    start = bar + 2;
  }
  rule.byClass = property == "NetClass";
  if (node.Child("layer") != nullptr) return drop("it applies to some layers only");

  std::vector<std::string> skipped;
  for (const Node& item : node.items)
    if (item.isList && item.Head() == "constraint") Constraint(item, rule.byClass, rule, skipped);
  for (const Node& item : node.items)
    if (item.isList && item.Head() != "constraint" && item.Head() != "condition" && item.Head() != "severity")
      skipped.push_back("(" + item.Head() + ") is not read");
  for (const std::string& s : skipped) rule.skipped += (rule.skipped.empty() ? "" : "; ") + s;
  if (rule.values.empty())
    return drop(skipped.empty() ? std::string("it has no constraint") : rule.skipped);
  if (!rule.skipped.empty()) Warn(node.offset, label + " is imported in part: " + rule.skipped);
  rules.push_back(std::move(rule));
}

void RuleReader::Constraint(const Node& c, bool byClass, CustomRule& rule, std::vector<std::string>& skipped) {
  const std::string* typePtr = c.Arg(1);
  const std::string type = typePtr != nullptr ? *typePtr : std::string();
  struct Limit {
    const char* word;
    const std::string* text = nullptr;
  };
  Limit limits[] = {{"min"}, {"opt"}, {"max"}};
  for (Limit& l : limits)
    if (const Node* n = c.Child(l.word)) l.text = n->Arg(1);
  const auto length = [&](const Limit& l, const char* key) {
    int64_t nm = 0;
    if (!RuleLength(*l.text, nm)) {
      skipped.push_back(type + " " + l.word + " \"" + *l.text + "\" is not a length");
      return;
    }
    rule.values.push_back({RuleValue::Kind::Length, key, nm, {}});
  };
  // Each limit: the key it goes to, or null when nothing holds it.
  const char* keys[3] = {nullptr, nullptr, nullptr};
  if (type == "track_width") {
    keys[0] = "MIN_TRACE_WIDTH";
    keys[1] = "TYP_TRACE_WIDTH";
  } else if (type == "diff_pair_gap") {
    keys[1] = "DIFF_SPACING";
    if (limits[1].text == nullptr) keys[0] = "DIFF_SPACING";  // the least gap stands for the gap
  } else if (type == "diff_pair_uncoupled") {
    keys[2] = "DP_MDC";
  } else if (type == "skew") {
    keys[2] = "MATCH_TOLERANCE";
  } else if (type == "clearance") {
    if (!byClass) {
      skipped.push_back("clearance is kept per net class, and this rule selects nets");
      return;
    }
    if (limits[0].text == nullptr) {
      skipped.push_back("clearance without min");
      return;
    }
    for (const char* key : {"TRACE_TO_TRACE", "TRACE_TO_PAD", "TRACE_TO_VIA", "PAD_TO_PAD", "PAD_TO_VIA", "VIA_TO_VIA"})
      length(limits[0], key);
    limits[0].text = nullptr;
  } else if (type == "length") {
    // Lengths go to the delay bounds, which are written with their unit; the
    // target beside them in the same form.
    const char* const lengthKeys[3] = {"MIN_DELAY", "TARGET_LENGTH", "MAX_DELAY"};
    for (int i : {0, 1, 2}) {
      if (limits[i].text == nullptr) continue;
      int64_t nm = 0;
      if (!RuleLength(*limits[i].text, nm)) {
        skipped.push_back("length " + std::string(limits[i].word) + " \"" + *limits[i].text + "\" is not a length");
      } else {
        rule.values.push_back({RuleValue::Kind::Text, lengthKeys[i], 0, MillimetreText(nm)});
      }
      limits[i].text = nullptr;
    }
  } else if (type == "via_count") {
    if (limits[2].text != nullptr) {
      const std::string& t = *limits[2].text;
      int64_t count = 0;
      bool ok = !t.empty() && t.size() < 10;
      for (char ch : t) ok = ok && std::isdigit(static_cast<unsigned char>(ch));
      if (ok) count = std::stoll(t);
      if (ok) rule.values.push_back({RuleValue::Kind::Count, "MAX_VIAS", count, {}});
      else skipped.push_back("via_count max \"" + t + "\" is not a whole number");
      limits[2].text = nullptr;
    }
  } else {
    skipped.push_back("constraint " + (type.empty() ? std::string("without a type") : type) + " has no key here");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (limits[i].text == nullptr) continue;
    if (keys[i] != nullptr) length(limits[i], keys[i]);
    else skipped.push_back(type + " " + limits[i].word + " has no key here");
  }
}

}  // namespace

std::vector<CustomRule> ReadRules(std::string_view text, const std::string& source, std::vector<std::string>& warnings) {
  return RuleReader(text, source, warnings).Read();
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
