// The objects of a walked configuration as flat records that two designs
// can be matched by: each has a kind, a name that identifies it within its
// kind, and its values (members, then its constraints by key). Objects the
// walk nests (layer rules, child classes, pin pairs, from-tos, component
// pins) become records of their own.
#ifndef VORN_TOOLS_VORN_DIFF_RECORDS_H
#define VORN_TOOLS_VORN_DIFF_RECORDS_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "walk.h"

namespace vorn_tool {

// In the order the dump lists them.
enum class Kind : uint8_t {
  kDesign,
  kLayer,
  kNetClassRule,
  kLayerRule,
  kConstraintClass,
  kENet,
  kPinPair,
  kDifPair,
  kPNet,
  kFromTo,
  kComponent,
  kPin,
  kNoiseRule,
  kConstVar,
};
constexpr int kKindCount = 14;

// The kind's list name, as in the dump ("layers", "pin_pairs", ...).
const char* KindName(Kind kind);

struct Record {
  Kind kind = Kind::kDesign;
  // Layers, nets, rules, components and variables by name, classes by full
  // name, pins as COMPONENT.PIN, pin pairs "FIRST - SECOND", from-tos and
  // noise rules "FROM -> TO", layer rules "RULE / LAYER". A name met again
  // within its kind gets " #2", " #3", ... in the order met.
  std::string name;
  // The object's members without the ones its name is made of and without
  // the nested lists; layers also get "position" (1 at the top).
  Json values;
};

class Flattener {
 public:
  using Out = std::function<void(Record&&)>;
  explicit Flattener(Out out) : out_(std::move(out)) {}
  // Takes one object as Walker::Stream hands it.
  void Add(const char* list, Json object);

 private:
  void Emit(Kind kind, std::string name, Json values);
  void ClassTree(Json cls);

  Out out_;
  int layerPosition_ = 0;
  std::unordered_map<std::string, int> seen_;  // kind and name -> times met
};

}  // namespace vorn_tool

#endif
