// Reads the objects of the active configuration through the public
// interfaces into one JSON value (its shape is in docs/vorn-command.md).
// Every value an interface gives is read; constraints are found by asking
// for each key of a key list.
#ifndef VORN_TOOLS_VORN_WALK_H
#define VORN_TOOLS_VORN_WALK_H

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vorn/vorn.h"

namespace vorn_tool {

using Json = nlohmann::ordered_json;

// Releases a library object when the owner goes.
template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser<T>>;

class Walker {
 public:
  Walker(iGetVORNDataAPI& api, std::vector<std::string> keys);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The whole configuration: every member of the dump after the
  // selection (design, layers, net_class_rules, constraint_classes, enets,
  // dif_pairs, pnets, components, pins, noise_rules, const_vars).
  Json Configuration();

  // The same objects handed one at a time, with the dump's list name
  // ("design" once, then "layers", "constraint_classes", "enets",
  // "dif_pairs", "pnets", "components", "pins", "net_class_rules",
  // "noise_rules", "const_vars"), so a caller keeps only what it needs.
  using Sink = std::function<void(const char* list, Json object)>;
  void Stream(const Sink& sink);

  // One object each, as it appears in the dump.
  Json Layer(iVORN_Layer& layer);
  Json NetClassRule(iVORN_NetClassRule& rule);
  Json ConstraintClass(iVORN_ConstraintClass& cls);
  Json ENet(iVORN_ENet& net);
  Json DifPair(iVORN_DifPair& pair);
  Json PNet(iVORN_PNet& net);
  Json Component(iVORN_Component& component);
  Json Pin(iVORN_Pin& pin);
  Json NoiseRule(iVORN_NoiseRule& rule);
  Json ConstVariable(CHalvex_ConstVariable& variable);

  // A pin's name as the dump refers to it: COMPONENT.PIN for a pin of a
  // component, else the pin's own name.
  static std::string PinRef(iVORN_Pin& pin);

 private:
  template <class Object>
  Json Constraints(Object& object);
  Json PinRefOrNull(iVORN_Pin* pin);  // takes ownership
  void NoteRule(iVORN_NetClassRule* rule, Json& into);  // takes ownership
  void NotePin(iVORN_Pin& pin, const std::string& ref);

  iGetVORNDataAPI& api_;
  std::vector<std::string> keys_;
  std::vector<std::string> rules_;        // rule paths met, in order
  std::set<std::string> pinsSeen_;        // refs of pins not of kind 0 met
  std::vector<Owned<iVORN_Pin>> pending_;  // those pins, to be written
};

// One constraint as the dump gives it: text, double, int and values.
Json ConstraintValue(iVORN_Constraint& constraint);

}  // namespace vorn_tool

#endif
