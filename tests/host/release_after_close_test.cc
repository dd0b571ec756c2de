// Releasing an object after CloseDesign is a host error, but a harmless one:
// hosts do it, and constraints above all, which they make most. The valgrind
// run of these tests (valgrind_host) reports any read or write of what
// CloseDesign freed.
#include <functional>
#include <string>
#include <vector>

#include "host.h"

namespace {

// The objects a test holds, each with the call that releases it.
class Held {
 public:
  template <class E>
  void Keep(E* object, const std::string& what) {
    EXPECT_NE(object, nullptr) << what;
    if (object != nullptr) releases_.push_back([object] { object->Release(); });
  }
  // An iterator is released through its element face E.
  template <class E>
  void KeepIterator(iVORN_Iterator* it, const std::string& what) {
    Keep(dynamic_cast<E*>(it), what);
  }
  size_t size() const { return releases_.size(); }
  void ReleaseAll() {
    for (auto& release : releases_) release();
    releases_.clear();
  }

 private:
  std::vector<std::function<void()>> releases_;
};

// The first element of an enumeration of E that gives an inner object
// through inner, with that inner object; the outer iterator is released.
template <class E, class Inner>
auto FirstWith(iVORN_Iterator* it, Inner inner) -> decltype(inner(static_cast<E*>(nullptr))) {
  if (it == nullptr) return nullptr;
  auto* element = dynamic_cast<E*>(it);
  decltype(inner(element)) found = nullptr;
  for (; found == nullptr && it->IsValid(); it->Next()) found = inner(element);
  element->Release();
  return found;
}

// The inner iterator when it stands on an element; released otherwise.
template <class E>
iVORN_Iterator* IfValid(iVORN_Iterator* it) {
  if (it == nullptr || it->IsValid()) return it;
  dynamic_cast<E*>(it)->Release();
  return nullptr;
}

TEST(ReleaseAfterClose, OneOfEveryKind) {
  host::Api api = host::NewApi();
  ASSERT_TRUE(api);
  ASSERT_TRUE(api->OpenDesign(VORN_EXAMPLES_DIR "/example.json"));
  ASSERT_TRUE(api->SetActiveConfig("Rev A", "Default"));
  Held held;

  // Constraints, from the design and from objects of several kinds.
  held.Keep(api->GetDesignConstraint("DSN_MAXENETS"), "design constraint");
  iVORN_Layer* top = api->FindLayer("TOP");
  held.Keep(top, "layer found");
  if (top != nullptr) held.Keep(top->GetConstraint("HEIGHT"), "layer constraint");
  iVORN_NetClassRule* rule = api->FindNetClassRule("(Default)");
  held.Keep(rule, "net class rule");
  if (rule != nullptr) {
    iVORN_Iterator* layerRules = rule->GetIterLayerRules();
    auto* layerRule = dynamic_cast<iVORN_LayerRule*>(layerRules);
    held.Keep(layerRule, "layer rule");
    if (layerRule != nullptr) held.Keep(layerRule->GetConstraint("ROUTE"), "layer rule constraint");
  }

  // Snapshots and blocks.
  held.KeepIterator<iVORN_SnapShot>(api->GetIterSnapShots(), "snapshot iterator");
  iVORN_SnapShot* snapshot = api->GetSnapShotByName("Rev A");
  held.Keep(snapshot, "snapshot");
  if (snapshot != nullptr) held.KeepIterator<iVORN_TopBlock>(snapshot->GetIterTopBlocks(), "top block iterator");

  // Every design-level enumeration, and a lookup of each kind.
  held.KeepIterator<iVORN_Layer>(api->GetIterLayers(), "layer iterator");
  held.KeepIterator<iVORN_PNet>(api->GetIterPNets(), "physical net iterator");
  held.KeepIterator<iVORN_DifPair>(api->GetIterDifPairs(), "differential pair iterator");
  held.KeepIterator<iVORN_ConstraintClass>(api->GetIterConstraintClasses(), "constraint class iterator");
  held.KeepIterator<iVORN_NoiseRule>(api->GetIterNoiseRules(), "noise rule iterator");
  held.KeepIterator<CHalvex_ConstVariable>(api->GetIterConstVariables(), "constant variable iterator");
  iVORN_Iterator* enets = api->GetIterENets();
  auto* enet = dynamic_cast<iVORN_ENet*>(enets);
  held.Keep(enet, "electrical net iterator");
  if (enet != nullptr) {
    held.Keep(enet->Clone(), "electrical net clone");
    held.Keep(enet->GetConstraintClass(), "constraint class");
  }
  held.Keep(api->FindENet("DQ0"), "electrical net found");
  iVORN_Iterator* comps = api->GetIterComponents();
  auto* comp = dynamic_cast<iVORN_Component*>(comps);
  held.Keep(comp, "component iterator");
  if (comp != nullptr) {
    held.Keep(comp->Clone(), "component clone");
    held.Keep(comp->GetConstraint("PART_MODEL"), "component constraint");
    iVORN_Iterator* pins = comp->GetIterPins();
    auto* pin = dynamic_cast<iVORN_Pin*>(pins);
    held.Keep(pin, "pin iterator");
    if (pin != nullptr) {
      held.Keep(pin->Clone(), "pin clone");
      held.Keep(pin->GetParentComponent(), "pin's component");
      held.Keep(pin->GetParentPNet(), "pin's physical net");
    }
  }

  // Objects found below others: pin pairs, from-tos.
  held.KeepIterator<iVORN_PinPair>(
      FirstWith<iVORN_ENet>(api->GetIterENets(), [](iVORN_ENet* n) { return IfValid<iVORN_PinPair>(n->GetIterPinPairs()); }),
      "pin pair iterator");
  held.KeepIterator<iVORN_FromTo>(
      FirstWith<iVORN_PNet>(api->GetIterPNets(), [](iVORN_PNet* n) { return IfValid<iVORN_FromTo>(n->GetIterFromTos()); }),
      "from-to iterator");

  EXPECT_GE(held.size(), 25U);
  iGetVORNDataAPI* raw = api.release();
  EXPECT_TRUE(raw->CloseDesign());
  held.ReleaseAll();
}

}  // namespace
