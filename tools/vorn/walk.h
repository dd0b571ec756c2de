// Reads the objects of the active configuration through the public
// interfaces, handing each to a sink as it is read or returning it as one
// JSON value (its shape is in docs/vorn-command.md).
// Every value an interface gives is read, and every constraint an object
// stores, whether the key tables know its key or not.
#ifndef VORN_TOOLS_VORN_WALK_H
#define VORN_TOOLS_VORN_WALK_H

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "value_sink.h"
#include "vorn/vorn.h"
#include "vorn/vorn_ext.h"

namespace vorn_tool {

// Releases a library object when the owner goes.
template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser<T>>;

// Receives a dump as it is walked, one member or list element at a time, so
// that nothing holds more than one object of the design.
class DumpSink {
 public:
  virtual ~DumpSink() = default;
  // A member given whole (the design-level constraints, the snapshots).
  virtual void Member(const char* name, const Json& value) = 0;
  // A list of count elements, each given to Item, closed by EndList.
  virtual void BeginList(const char* name, size_t count) = 0;
  virtual void Item(const Json& element) = 0;
  virtual void EndList() = 0;
  // A sink that writes elements as they are read gives the sink for the next
  // one, which is then handed over as events and closed by EndStreamedItem;
  // null (the default) has every element come whole, to Item.
  virtual ValueSink* BeginStreamedItem() { return nullptr; }
  virtual void EndStreamedItem() {}
};

// Where a walk is: the list, its elements done and in all, and the elements
// of every list done and in all (the pins met on the way are not counted).
struct WalkStep {
  const char* list;
  size_t done;
  size_t total;
  size_t doneAll;
  size_t totalAll;
};
// Told after each list element.
using WalkProgress = std::function<void(const WalkStep& step)>;

class Walker {
 public:
  explicit Walker(iGetVORNDataAPI& api);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The whole configuration, handed to sink as it is read: the member
  // "design", then the lists layers, net_class_rules, constraint_classes,
  // enets, dif_pairs, pnets, components, pins, noise_rules, const_vars. Each
  // list is counted before the walk begins.
  void Walk(DumpSink& sink, const WalkProgress& progress = {});
  // The same as one JSON value, for small designs and tests.
  Json Configuration();

  // One object each, as it appears in the dump: handed to out as it is
  // read, or returned as one value.
  void Layer(iVORN_Layer& layer, ValueSink& out);
  void NetClassRule(iVORN_NetClassRule& rule, ValueSink& out);
  void ConstraintClass(iVORN_ConstraintClass& cls, ValueSink& out);
  void ENet(iVORN_ENet& net, ValueSink& out);
  void DifPair(iVORN_DifPair& pair, ValueSink& out);
  void PNet(iVORN_PNet& net, ValueSink& out);
  void Component(iVORN_Component& component, ValueSink& out);
  void LayerRule(iVORN_LayerRule& rule, ValueSink& out);
  void PinPair(iVORN_PinPair& pair, ValueSink& out);
  void FromTo(iVORN_FromTo& fromTo, ValueSink& out);
  void Pin(iVORN_Pin& pin, ValueSink& out);
  void NoiseRule(iVORN_NoiseRule& rule, ValueSink& out);
  void ConstVariable(CHalvex_ConstVariable& variable, ValueSink& out);

  Json Layer(iVORN_Layer& layer) { return Built(&Walker::Layer, layer); }
  Json NetClassRule(iVORN_NetClassRule& rule) { return Built(&Walker::NetClassRule, rule); }
  Json ConstraintClass(iVORN_ConstraintClass& cls) { return Built(&Walker::ConstraintClass, cls); }
  Json ENet(iVORN_ENet& net) { return Built(&Walker::ENet, net); }
  Json DifPair(iVORN_DifPair& pair) { return Built(&Walker::DifPair, pair); }
  Json PNet(iVORN_PNet& net) { return Built(&Walker::PNet, net); }
  Json Component(iVORN_Component& component) { return Built(&Walker::Component, component); }
  // Nested objects on their own, as the lists above hold them.
  Json LayerRule(iVORN_LayerRule& rule) { return Built(&Walker::LayerRule, rule); }
  Json PinPair(iVORN_PinPair& pair) { return Built(&Walker::PinPair, pair); }
  Json FromTo(iVORN_FromTo& fromTo) { return Built(&Walker::FromTo, fromTo); }
  // From now on the objects above come without their nested lists (layer
  // rules, child classes, pin pairs, from-tos, component pins), for readers
  // that read those on their own.
  void LeaveOutNested() { nested_ = false; }
  Json Pin(iVORN_Pin& pin) { return Built(&Walker::Pin, pin); }
  Json NoiseRule(iVORN_NoiseRule& rule) { return Built(&Walker::NoiseRule, rule); }
  Json ConstVariable(CHalvex_ConstVariable& variable) { return Built(&Walker::ConstVariable, variable); }

  // A pin's name as the dump refers to it: COMPONENT.PIN for a pin of a
  // component, else the pin's own name.
  static std::string PinRef(iVORN_Pin& pin);
  // The pin of that ref among those the dump lists under "pins" (the pins
  // not of kind 0, met through nets, pairs, from-tos, parents and children),
  // or null.
  Owned<iVORN_Pin> TakeOtherPin(const std::string& ref);
  // Those pins, every one, in the order the dump lists them.
  std::vector<Owned<iVORN_Pin>> TakeOtherPins();
  // The paths of the rules the dump lists under "net_class_rules", in its order.
  std::vector<std::string> RulePaths();

 private:
  template <class Object>
  Json Built(void (Walker::*put)(Object&, ValueSink&), Object& object) {
    JsonBuilder builder;
    (this->*put)(object, builder);
    return builder.Take();
  }
  // Each takes ownership of what it is given and writes its member to out.
  void PinRefOrNull(const char* key, iVORN_Pin* pin, ValueSink& out);
  void RuleOrNull(const char* key, iVORN_NetClassRule* rule, ValueSink& out);
  void NoteRule(iVORN_NetClassRule* rule);  // takes ownership
  void NotePinOf(iVORN_Pin* pin);           // takes ownership
  void NoteRuleName(const std::string& name);
  void NotePin(iVORN_Pin& pin, const std::string& ref);
  void NoteRules();        // every rule the nets name, in the order met
  void CloseSpecialPins();  // every pin the pending pins lead to

  iGetVORNDataAPI& api_;
  bool nested_ = true;
  std::vector<std::string> rules_;        // rule paths met, in order
  std::set<std::string> pinsSeen_;        // refs of pins not of kind 0 met
  std::vector<Owned<iVORN_Pin>> pending_;  // those pins, to be written
};

// Visits every element of an iterator and releases it. A null iterator is an
// empty enumeration to the caller, who records that where it matters.
template <class Element, class Visit>
void ForEach(iVORN_Iterator* it, Visit visit) {
  if (it == nullptr) return;
  auto* element = dynamic_cast<Element*>(it);
  if (element == nullptr) throw std::runtime_error("an iterator without its element face");
  Owned<Element> owner(element);
  for (; it->IsValid(); it->Next()) visit(*element);
}

// One constraint as the dump gives it: text, double, int and values.
Json ConstraintValue(iVORN_Constraint& constraint);

// The constraints an object stores, sorted by key; of a key stored twice the
// first. Throws when the object has no iVORN_OwnConstraints face.
std::vector<std::pair<std::string, Owned<iVORN_Constraint>>> ListOwnConstraints(iVORN_OwnConstraints* own);
// The same as the dump's "constraints" member: key -> ConstraintValue.
Json OwnConstraintsOf(iVORN_OwnConstraints* own);
// That member handed to out: its key, then the object.
void PutOwnConstraints(iVORN_OwnConstraints* own, ValueSink& out);
template <class Object>
Json OwnConstraints(Object& object) {
  return OwnConstraintsOf(dynamic_cast<iVORN_OwnConstraints*>(&object));
}

}  // namespace vorn_tool

#endif
