#include "effective.h"

#include <map>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "vorn/vorn_ext.h"

namespace vorn_tool {

namespace {

const char kDefaultRule[] = "(Default)";

std::shared_ptr<iVORN_Constraint> Keep(iVORN_Constraint* c) {
  return std::shared_ptr<iVORN_Constraint>(c, [](iVORN_Constraint* p) { p->Release(); });
}

template <class T>
struct Release {
  void operator()(T* p) const {
    if (p != nullptr) p->Release();
  }
};
template <class T>
using Held = std::unique_ptr<T, Release<T>>;

// One source: its name and what it stores, by key; of a key stored twice the
// first, as GetConstraint finds it.
struct Source {
  std::string name;
  std::map<std::string, std::shared_ptr<iVORN_Constraint>> values;
};

template <class T>
Source Read(std::string name, T& object) {
  auto* own = dynamic_cast<iVORN_OwnConstraints*>(&object);
  if (own == nullptr) throw std::runtime_error("the library does not list an object's constraints");
  Source source{std::move(name), {}};
  const int count = own->GetOwnConstraintCount();
  for (int i = 0; i < count; ++i) {
    auto c = Keep(own->GetOwnConstraint(i));
    if (c) source.values.emplace(c->GetName(), std::move(c));
  }
  return source;
}

// The fixed defaults of one scope, by key, with the stored values their
// getters refuse.
struct Fixed {
  SourcedValue value;
  bool (*refused)(iVORN_Constraint&) = nullptr;
};
using FixedByKey = std::map<std::string, Fixed>;

// The fixed defaults of object's getters: the getter's answer where it
// answers the default, else the contract's number (left out without one).
template <class T>
void AddFixed(T& object, FixedByKey& into) {
  for (const auto& entry : FixedDefaultsOf(static_cast<T*>(nullptr))) {
    if (into.count(entry.key) != 0) continue;
    const bool answers = AnswersDefault(object, entry);
    if (!answers && !entry.known) continue;
    Fixed fixed;
    fixed.value.source = "fixed default";
    fixed.value.member = entry.member;
    fixed.value.answer = answers ? entry.answer(object) : entry.value;
    fixed.value.shape = entry.shape;
    fixed.refused = entry.refused;
    into.emplace(entry.key, std::move(fixed));
  }
}

// Every key of one scope: the first source that has it and that no getter
// refuses wins, else the fixed default; the rest are overridden.
void Merge(const std::vector<Source>& sources, const FixedByKey& fixed, const std::string& layer,
           std::vector<EffectiveValue>& out) {
  std::set<std::string> keys;
  for (const auto& source : sources) {
    for (const auto& entry : source.values) keys.insert(entry.first);
  }
  for (const auto& entry : fixed) keys.insert(entry.first);
  for (const auto& key : keys) {
    const auto f = fixed.find(key);
    std::vector<SourcedValue> candidates;
    bool won = false;
    EffectiveValue value;
    value.key = key;
    value.layer = layer;
    for (const auto& source : sources) {
      const auto it = source.values.find(key);
      if (it == source.values.end()) continue;
      SourcedValue candidate;
      candidate.source = source.name;
      candidate.stored = it->second;
      const bool refused = f != fixed.end() && f->second.refused != nullptr && f->second.refused(*it->second);
      if (!won && !refused) {
        value.value = std::move(candidate);
        won = true;
      } else {
        value.overridden.push_back(std::move(candidate));
      }
    }
    if (f != fixed.end()) {
      if (won) {
        value.overridden.push_back(f->second.value);
      } else {
        value.value = f->second.value;
        won = true;
      }
    }
    if (!won) {  // refused by a getter without a default to show: the first stands
      value.value = std::move(value.overridden.front());
      value.overridden.erase(value.overridden.begin());
    }
    out.push_back(std::move(value));
  }
}

// The layer rules of the rules a net leads to, layer by layer in the order met.
struct LayerScope {
  std::string layer;
  std::vector<Source> sources;
  FixedByKey fixed;
};

void AddLayerRules(iVORN_NetClassRule& rule, const std::string& ruleName, std::vector<LayerScope>& scopes) {
  iVORN_Iterator* it = rule.GetIterLayerRules();
  if (it == nullptr) return;
  auto* element = dynamic_cast<iVORN_LayerRule*>(it);
  if (element == nullptr) throw std::runtime_error("an iterator without its element face");
  Held<iVORN_LayerRule> owner(element);
  for (; it->IsValid(); it->Next()) {
    const std::string where = LayerRuleWhere(*element);
    LayerScope* scope = nullptr;
    for (auto& s : scopes) {
      if (s.layer == where) scope = &s;
    }
    if (scope == nullptr) {
      scopes.push_back(LayerScope{where, {}, {}});
      scope = &scopes.back();
    }
    // A rule listing the same layer twice: the first, as for a key stored twice.
    const std::string name = "layer rule " + ruleName + " / " + where;
    bool seen = false;
    for (const auto& s : scope->sources) seen = seen || s.name == name;
    if (seen) continue;
    scope->sources.push_back(Read(name, *element));
    AddFixed(*element, scope->fixed);
  }
}

template <class Net>
EffectiveValues OfNet(iGetVORNDataAPI& api, Net& net) {
  EffectiveValues out;
  out.hasRule = true;
  Held<iVORN_NetClassRule> classRule(net.GetNetClassRule());
  Held<iVORN_NetClassRule> defaultRule(api.FindNetClassRule(kDefaultRule));
  if (classRule) out.rule = classRule->GetName();
  // The class rule is the default rule for a net that names none.
  if (classRule && out.rule == kDefaultRule) classRule.reset();

  std::vector<Source> sources;
  sources.push_back(Read("own", net));
  if (classRule) sources.push_back(Read("class rule " + out.rule, *classRule));
  if (defaultRule) sources.push_back(Read("default rule", *defaultRule));
  FixedByKey fixed;
  if constexpr (std::is_same<Net, iVORN_PNet>::value) AddFixed(net, fixed);
  Merge(sources, fixed, std::string(), out.values);

  std::vector<LayerScope> scopes;
  if (classRule) AddLayerRules(*classRule, out.rule, scopes);
  if (defaultRule) AddLayerRules(*defaultRule, kDefaultRule, scopes);
  for (const auto& scope : scopes) Merge(scope.sources, scope.fixed, scope.layer, out.values);
  return out;
}

template <class T>
EffectiveValues OwnOnly(T& object) {
  EffectiveValues out;
  Merge({Read("own", object)}, FixedByKey(), std::string(), out.values);
  return out;
}

}  // namespace

std::string LayerRuleWhere(iVORN_LayerRule& rule) {
  const std::string name = rule.GetParentLayerName();
  return name.empty() ? "#" + std::to_string(rule.GetLayerIndex()) : name;
}

EffectiveValues EffectiveOf(iGetVORNDataAPI& api, iVORN_ENet& net) { return OfNet(api, net); }
EffectiveValues EffectiveOf(iGetVORNDataAPI& api, iVORN_PNet& net) { return OfNet(api, net); }

EffectiveValues EffectiveOf(iVORN_Layer& layer) {
  EffectiveValues out;
  FixedByKey fixed;
  AddFixed(layer, fixed);
  Merge({Read("own", layer)}, fixed, std::string(), out.values);
  return out;
}

EffectiveValues EffectiveOf(iVORN_NetClassRule& rule) {
  EffectiveValues out;
  Merge({Read("own", rule)}, FixedByKey(), std::string(), out.values);
  std::vector<LayerScope> scopes;
  AddLayerRules(rule, rule.GetName(), scopes);
  for (const auto& scope : scopes) Merge(scope.sources, scope.fixed, scope.layer, out.values);
  return out;
}

EffectiveValues EffectiveOf(iVORN_Component& object) { return OwnOnly(object); }
EffectiveValues EffectiveOf(iVORN_Pin& object) { return OwnOnly(object); }
EffectiveValues EffectiveOf(iVORN_ConstraintClass& object) { return OwnOnly(object); }
EffectiveValues EffectiveOf(iVORN_DifPair& object) { return OwnOnly(object); }

}  // namespace vorn_tool
