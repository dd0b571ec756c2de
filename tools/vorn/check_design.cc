#include "check_design.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace vorn_tool {

namespace {

const char kDefaultRule[] = "(Default)";
constexpr int kViaKind = 2;
constexpr int kVirtualPinKind = 4;

}  // namespace

CheckDesign ReadCheckDesign(iGetVORNDataAPI& api) {
  CheckDesign design;
  Walker walker(api);
  design.constraints = OwnConstraints(api);
  ForEach<iVORN_Layer>(api.GetIterLayers(), [&](iVORN_Layer& l) { design.layers.push_back(walker.Layer(l)); });
  // Every rule of the master scheme, (Default) first: a rule no net names
  // is still a class whose values the team's rules limit.
  std::vector<std::string> paths{kDefaultRule};
  auto* list = dynamic_cast<iVORN_NetClassRuleList*>(&api);
  if (list == nullptr) throw std::runtime_error("the library does not list the net class rules");
  const int count = list->GetNetClassRuleCount();
  for (int i = 0; i < count; ++i) paths.push_back(list->GetNetClassRulePath(i));
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (!seen.insert(path).second) continue;
    Owned<iVORN_NetClassRule> rule(api.FindNetClassRule(path.c_str()));
    if (rule) design.rules.push_back(walker.NetClassRule(*rule));
  }
  ForEach<iVORN_ENet>(api.GetIterENets(), [&](iVORN_ENet& n) { design.enets.push_back(walker.ENet(n)); });
  ForEach<iVORN_DifPair>(api.GetIterDifPairs(), [&](iVORN_DifPair& p) { design.pairs.push_back(walker.DifPair(p)); });
  ForEach<iVORN_PNet>(api.GetIterPNets(), [&](iVORN_PNet& n) {
    Json pnet = walker.PNet(n);
    // Beside all_pins, each pin's kind: vias and virtual pins join no pads.
    Json kinds = Json::array();
    ForEach<iVORN_Pin>(n.GetIterAllPins(), [&](iVORN_Pin& pin) {
      auto* kind = dynamic_cast<iVORN_PinKind*>(&pin);
      kinds.push_back(kind != nullptr ? kind->GetPinKind() : -1);
    });
    pnet["all_pin_kinds"] = std::move(kinds);
    design.pnets.push_back(std::move(pnet));
  });
  design.Index();
  return design;
}

void CheckDesign::Index() {
  ruleAt_.clear();
  enetAt_.clear();
  pnetsOf_.clear();
  for (size_t i = 0; i < rules.size(); ++i) ruleAt_.emplace(rules[i].value("name", ""), i);
  for (size_t i = 0; i < enets.size(); ++i) enetAt_.emplace(enets[i].value("name", ""), i);
  for (size_t i = 0; i < pnets.size(); ++i) {
    const auto parent = pnets[i].find("enet");
    if (parent != pnets[i].end() && parent->is_string()) pnetsOf_[parent->get<std::string>()].push_back(i);
  }
}

const Json* CheckDesign::Rule(const std::string& path) const {
  const auto it = ruleAt_.find(path);
  return it == ruleAt_.end() ? nullptr : &rules[it->second];
}

const Json* CheckDesign::ENet(const std::string& name) const {
  const auto it = enetAt_.find(name);
  return it == enetAt_.end() ? nullptr : &enets[it->second];
}

std::vector<std::string> CheckDesign::PinsOf(const std::string& enet) const {
  std::vector<std::string> pins;
  const auto of = pnetsOf_.find(enet);
  if (of == pnetsOf_.end()) return pins;
  for (const size_t at : of->second) {
    const Json& pnet = pnets[at];
    const Json& all = pnet["all_pins"];
    const Json& kinds = pnet["all_pin_kinds"];
    for (size_t i = 0; i < all.size(); ++i) {
      const int kind = i < kinds.size() ? kinds[i].get<int>() : 0;
      if (kind != kViaKind && kind != kVirtualPinKind) pins.push_back(all[i].get<std::string>());
    }
  }
  return pins;
}

std::optional<double> NumberOf(const Json& object, const std::string& key) {
  const auto constraints = object.find("constraints");
  if (constraints == object.end()) return std::nullopt;
  const auto value = constraints->find(key);
  if (value == constraints->end()) return std::nullopt;
  const std::string text = value->value("text", "");
  const double number = value->value("double", 0.0);
  // A text that is not a number leaves the double member 0.
  if (number == 0.0 && text.find_first_not_of("0.+-eE") != std::string::npos) return std::nullopt;
  return number;
}

bool Stores(const Json& object, const std::string& key) {
  const auto constraints = object.find("constraints");
  return constraints != object.end() && constraints->contains(key);
}

}  // namespace vorn_tool
