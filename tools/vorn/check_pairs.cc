// The checks of differential pairs: pair.has-impedance, pair.has-geometry,
// pair.symmetric.
#include <set>

#include "check_findings.h"

namespace vorn_tool {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// No filter selects every pair; otherwise the pattern must match the whole pair name.
bool Selected(const CheckConfig& config, const std::string& name) {
  return !config.filter || config.filter->Matches(name);
}

// The pair's net class rule: the one its PCLASS names, else its first net's.
const Json* RuleOfPair(const CheckDesign& design, const Json& pair) {
  const auto constraints = pair.find("constraints");
  if (constraints != pair.end() && constraints->contains("PCLASS")) {
    // A PCLASS that names no rule of the design does not end the search: the class of the pair's
    // first net is tried next.
    if (const Json* rule = design.Rule((*constraints)["PCLASS"].value("text", ""))) return rule;
  }
  const auto first = pair.find("first");
  if (first == pair.end() || !first->is_string()) return nullptr;
  const Json* net = design.ENet(first->get<std::string>());
  // Null means no rule was found by either way, which Carrier has to allow for.
  return net != nullptr ? design.Rule(RuleOf(*net)) : nullptr;
}

// Where the first of keys is stored: the pair, its rule, (with layers) one of
// the rule's layer rules, or (Default); empty when nowhere.
std::string Carrier(const CheckDesign& design, const Json& pair, const std::vector<std::string>& keys,
                    bool layers = false) {
  // Any one of the keys is enough, so callers pass alternative spellings of the same constraint
  // together.
  auto stores = [&](const Json& place) {
    for (const auto& key : keys) {
      if (Stores(place, key)) return true;
    }
    return false;
  };
  if (stores(pair)) return "the pair";
  // The search goes from the most specific place to the least: the pair, its class, then
  // (Default). Either pointer may be null and is skipped.
  std::vector<const Json*> rules{RuleOfPair(design, pair), design.Rule("(Default)")};
  for (const Json* rule : rules) {
    if (rule == nullptr) continue;
    if (stores(*rule)) return "class " + rule->value("name", "");
    if (!layers) continue;
    // With layers set, a key on a single layer rule is enough; the other layers are not compared.
    for (const Json& lr : (*rule)["layer_rules"]) {
      if (stores(lr)) return "class " + rule->value("name", "") + " on " + lr.value("layer_name", "");
    }
  }
  return "";
}

// Joins alternatives for a message: DP_TOL and DP_IMPEDANCE_TOL become "DP_TOL or
// DP_IMPEDANCE_TOL".
std::string Either(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " or ") + k;
  return out;
}

}  // namespace

void CheckPairHasImpedance(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& pair : design.pairs) {
    const std::string name = pair.value("name", "");
    if (!Selected(config, name)) continue;
    // The place Carrier names is not used by these checks; they test whether it is empty.
    if (Carrier(design, pair, {"DP_IMPEDANCE"}).empty()) {
      sink.Add("pair", name, "DP_IMPEDANCE",
               "pair " + Quoted(name) + " has no DP_IMPEDANCE (on the pair, its class or (Default))");
      // Without an impedance a missing tolerance says nothing more, so the pair gets one finding,
      // not two.
      continue;
    }
    const std::vector<std::string> tolerance{"DP_TOL", "DP_IMPEDANCE_TOL"};
    // The tolerance is asked for when the rules file sets the check's flag.
    if (config.flag && Carrier(design, pair, tolerance).empty())
      sink.Add("pair", name, "DP_TOL",
               "pair " + Quoted(name) + " has an impedance but no tolerance (" + Either(tolerance) + ")");
  }
}

void CheckPairHasGeometry(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& pair : design.pairs) {
    const std::string name = pair.value("name", "");
    if (!Selected(config, name)) continue;
    // The import keeps a pair's width as TYP_TRACE_WIDTH on the pair itself;
    // on a rule, TYP_TRACE_WIDTH is the single track's.
    const bool width = Stores(pair, "TYP_TRACE_WIDTH") || !Carrier(design, pair, {"DP_TRACE_WIDTH"}, true).empty();
    const std::vector<std::string> gap{"DIFF_SPACING", "DP_SPACE"};
    // Width and gap are judged apart, so a pair lacking both gets two findings.
    if (!width)
      sink.Add("pair", name, "DP_TRACE_WIDTH",
               "pair " + Quoted(name) + " has no width (DP_TRACE_WIDTH, or TYP_TRACE_WIDTH on the pair)");
    if (Carrier(design, pair, gap, true).empty())
      sink.Add("pair", name, "DIFF_SPACING", "pair " + Quoted(name) + " has no gap (" + Either(gap) + ")");
  }
}

void CheckPairSymmetric(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& pair : design.pairs) {
    const std::string name = pair.value("name", "");
    if (!Selected(config, name)) continue;
    const Json& firstName = pair["first"];
    const Json& secondName = pair["second"];
    // A pair that lacks one of its nets has nothing to compare, and neither has one whose net is
    // not in the design, tested below.
    if (!firstName.is_string() || !secondName.is_string()) continue;
    const Json* first = design.ENet(firstName.get<std::string>());
    const Json* second = design.ENet(secondName.get<std::string>());
    if (first == nullptr || second == nullptr) continue;
    const std::string a = firstName.get<std::string>(), b = secondName.get<std::string>();
    const std::string ruleA = RuleOf(*first), ruleB = RuleOf(*second);
    if (ruleA != ruleB)
      sink.Add("pair", name, "PCLASS",
               "pair " + Quoted(name) + ": net " + a + " is in class " + Quoted(ruleA) + ", net " + b + " in " +
                   Quoted(ruleB));
    // The union of both nets' keys, so that a key stored on one side alone is seen; the set takes
    // a shared key once and gives the findings a sorted order.
    std::set<std::string> keys;
    for (const Json* net : {first, second}) {
      for (const auto& [key, value] : (*net)["constraints"].items()) keys.insert(key);
    }
    keys.erase("PCLASS");  // told above, as the class
    for (const std::string& key : keys) {
      const Json& ca = (*first)["constraints"];
      const Json& cb = (*second)["constraints"];
      const bool inA = ca.contains(key), inB = cb.contains(key);
      const std::string textA = inA ? ca[key].value("text", "") : "", textB = inB ? cb[key].value("text", "") : "";
      // Values are compared as text, so "0.10" and "0.1" differ. Presence is tested as well,
      // because a key stored with an empty text would otherwise equal a missing one.
      if (inA && inB && textA == textB) continue;
      // A key X stored as 5 on net A alone reads "net A stores X = 5, net B no X".
      auto shown = [&](bool in, const std::string& text) { return in ? key + " = " + text : "no " + key; };
      sink.Add("pair", name, key,
               "pair " + Quoted(name) + ": net " + a + " stores " + shown(inA, textA) + ", net " + b + " " +
                   shown(inB, textB));
    }
  }
}

}  // namespace vorn_tool
