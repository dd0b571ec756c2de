// The design-level enumerations and lookups; each starts from the active
// configuration and asks the database again.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "access/api.h"
#include "shared/path_names.h"
#include "host/wrapper.h"
#include "host/constraint.h"
#include "electrical/const_var.h"
#include "electrical/constraint_class.h"
#include "electrical/enet.h"
#include "electrical/net_class_rule.h"
#include "electrical/noise_rule.h"
#include "electrical/pairs.h"
#include "physical/component.h"
#include "physical/pnet.h"
#include "stackup/layer.h"

using Halvex::IVornConfig;
using Halvex::IVornDesign;

// Fetches the design through m_activeConfig on each call and stores nothing, so a newly selected
// configuration takes effect at once.
bool CGetVORNDataAPI_Halvex::GetDesign(Halvex::ContainerT<IVornDesign>& design) const {
  return static_cast<bool>(m_activeConfig->GetVornDesign(design));
}

namespace {

// An enumeration of the active configuration's design.
template <class It, class Op>
iVORN_Iterator* DesignEnumeration(CGetVORNDataAPI_Halvex* api, Op op) {
  // op is the IVornDesign method that starts the enumeration. Layers, constraint classes, noise
  // rules and constant variables come this way; nets, pairs and components are enumerated from the
  // configuration directly.
  Halvex::ContainerT<IVornDesign> design;
  if (!api->GetDesign(design)) return nullptr;
  return vorn::Enumerate<It>(api, design, op);
}

bool NameIs(const Halvex::IObject& object, const char* name) {
  Halvex::String text;
  // An object whose name cannot be read matches nothing, not even "".
  return object.GetName(text) && text == name;
}

}  // namespace

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterLayers() {
  return DesignEnumeration<CHalvex_Layer_it>(this, &IVornDesign::GetIterLayers);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterPNets() {
  return vorn::Enumerate<CHalvex_PNet_it>(this, m_activeConfig, &IVornConfig::GetIterPhysicalNets);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterENets() {
  return vorn::Enumerate<CHalvex_ENet_it>(this, m_activeConfig, &IVornConfig::GetIterElectricalNets);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterDifPairs() {
  return vorn::Enumerate<CHalvex_DifPair_it>(this, m_activeConfig, &IVornConfig::GetIterDiffPairs);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterComponents() {
  return vorn::Enumerate<CHalvex_Component_it>(this, m_activeConfig, &IVornConfig::GetIterVornComps);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterConstraintClasses() {
  return DesignEnumeration<CHalvex_ConstraintClass_it>(this, &IVornDesign::GetIterConstraintClasses);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterNoiseRules() {
  return DesignEnumeration<CHalvex_NoiseRule_it>(this, &IVornDesign::GetIterNoiseRules);
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterConstVariables() {
  return DesignEnumeration<CHalvex_ConstVariable_it>(this, &IVornDesign::GetIterConstVars);
}

iVORN_Layer* CGetVORNDataAPI_Halvex::FindLayer(const char* name) {
  // Null and empty names are turned away before an iterator is made, unlike in FindENet, where the
  // empty name is a valid question.
  if (name == nullptr || *name == '\0') return nullptr;
  return vorn::FindByName<CHalvex_Layer_it>(GetIterLayers(), name);
}

// The database's name index answers a name; only the walk answers the empty
// name, which a net without a name also reads as.
iVORN_ENet* CGetVORNDataAPI_Halvex::FindENet(const char* name) {
  if (name != nullptr && *name != '\0') {
    Halvex::IteratorT<Halvex::IVornElectricalNet> it;
    // A miss in the index is not final: the name is then sought by the walk below, so an unknown
    // name costs an enumeration of the nets.
    if (m_activeConfig->FindElectricalNet(it, std::string_view(name))) return vorn::ElementAt<CHalvex_ENet_it>(this, it);
  }
  return vorn::FindByName<CHalvex_ENet_it>(GetIterENets(), name);
}

iVORN_Constraint* CGetVORNDataAPI_Halvex::GetDesignConstraint(const char* key) {
  Halvex::ContainerT<IVornDesign> design;
  if (!GetDesign(design)) return nullptr;
  return vorn::ConstraintOf(this, design, key);
}

int CGetVORNDataAPI_Halvex::GetOwnConstraintCount() {
  Halvex::ContainerT<IVornDesign> design;
  // No design counts as 0 constraints, and GetOwnConstraint gives null in the same case, so a loop
  // up to the count stays consistent.
  return GetDesign(design) ? vorn::OwnConstraintCount(design) : 0;
}

iVORN_Constraint* CGetVORNDataAPI_Halvex::GetOwnConstraint(int position) {
  Halvex::ContainerT<IVornDesign> design;
  return GetDesign(design) ? vorn::OwnConstraint(this, design, position) : nullptr;
}

namespace {

// The master scheme of the active configuration's design.
bool MasterScheme(CGetVORNDataAPI_Halvex& api, Halvex::IteratorT<Halvex::IVornScheme>& scheme) {
  // Stops at the first scheme named "(Master)". When none has that name the iterator runs off the
  // end and the result is false, so callers may use scheme only after true.
  Halvex::ContainerT<IVornDesign> design;
  if (!api.GetDesign(design) || !design->GetIterSchemes(scheme)) return false;
  while (scheme->IsValid() && !NameIs(*scheme.operator->(), "(Master)")) scheme++;
  return static_cast<bool>(scheme->IsValid());
}

using Rules = Halvex::IteratorT<Halvex::IVornSchemaNetClassRule>;

// Rule trees are checked to be trees as they are read; the depth bound keeps
// a deep one from exhausting the stack all the same.
constexpr int kMaxRuleDepth = 64;

// Appends each rule before its children, siblings in database order: a rule A with child B,
// followed by C, gives "A", "A/B", "C". The top level has depth 0, so rules are listed down to
// depth 64 and anything deeper is left out.
void ListRules(Rules rules, const std::string& prefix, int depth, std::vector<std::string>& out) {
  if (depth > kMaxRuleDepth) return;
  for (; rules->IsValid(); rules++) {
    Halvex::String name;
    rules->GetName(name);
    const std::string path = prefix + name.str();
    out.push_back(path);
    Rules children;
    if (rules->GetIterSchemeNetClassRuleChild(children)) ListRules(children, path + "/", depth + 1, out);
  }
}

}  // namespace

const std::vector<std::string>& CGetVORNDataAPI_Halvex::RulePaths() {
  // The flag is set below even when there is no master scheme, so an empty list is remembered too.
  // OpenDesign and SetActiveConfig clear it; the returned reference shows the new list after the
  // next reading.
  if (!m_rulePathsRead) {
    m_rulePaths.clear();
    Halvex::IteratorT<Halvex::IVornScheme> scheme;
    Rules top;
    if (MasterScheme(*this, scheme) && scheme->GetIterSchemaNetClassRules(top)) {
      std::vector<std::string> all;
      ListRules(top, "", 0, all);
      std::set<std::string> seen;
      for (auto& path : all)
        if (seen.insert(path).second) m_rulePaths.push_back(std::move(path));
    }
    m_rulePathsRead = true;
  }
  return m_rulePaths;
}

int CGetVORNDataAPI_Halvex::GetNetClassRuleCount() {
  const size_t n = RulePaths().size();
  // Clamped because the interface counts in int.
  return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

std::string CGetVORNDataAPI_Halvex::GetNetClassRulePath(int position) {
  const auto& paths = RulePaths();
  // A position outside the list, negative ones included, gives an empty string.
  return position >= 0 && static_cast<size_t>(position) < paths.size() ? paths[static_cast<size_t>(position)]
                                                                        : std::string();
}

// The deepest rule of the master scheme that the path's names reach in
// order: a name that matches nothing is passed over, and until a top-level
// rule has matched each name is sought among the top-level rules.
iVORN_NetClassRule* CGetVORNDataAPI_Halvex::FindNetClassRule(const char* path) {
  Halvex::IteratorT<Halvex::IVornScheme> scheme;
  if (!MasterScheme(*this, scheme)) return nullptr;

  Rules rule;
  // With a top rule A that has a child B, "A/X/B" goes to A, finds no child X and stays there,
  // then reaches B.
  for (const std::string& name : vorn::SplitPath(path)) {
    if (!rule.IsValid()) {
      if (!scheme->GetIterSchemaNetClassRules(rule)) return nullptr;
      while (rule->IsValid() && !NameIs(*rule.operator->(), name.c_str())) rule++;
    } else {
      Rules child;
      // A rule whose children cannot be listed stays the current one, and the remaining names are
      // passed over.
      if (!rule->GetIterSchemeNetClassRuleChild(child)) continue;
      while (child->IsValid() && !NameIs(*child.operator->(), name.c_str())) child++;
      // The search runs on a separate iterator, so a name without a match leaves the rule reached
      // so far untouched.
      if (child->IsValid()) rule = child;
    }
  }
  if (!rule->IsValid()) return nullptr;
  // The wrapper is given the path as the caller wrote it, including names that were passed over,
  // not the path of the rule found.
  return new (this) CHalvex_NetClassRule(this, rule, path);
}
