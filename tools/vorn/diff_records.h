// The kinds of record two designs are matched by: each object of a walked
// configuration is one, with a name that identifies it within its kind and
// its values (members, then its constraints by key). Objects the walk nests
// (layer rules, child classes, pin pairs, from-tos, component pins) are
// records of their own.
#ifndef VORN_TOOLS_VORN_DIFF_RECORDS_H
#define VORN_TOOLS_VORN_DIFF_RECORDS_H

#include <cstdint>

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

// A record's name identifies it within its kind: layers, nets, rules,
// components and variables by name, classes by full name, pins as
// COMPONENT.PIN, pin pairs "FIRST - SECOND", from-tos and noise rules
// "FROM -> TO", layer rules "RULE / LAYER". A name met again within its kind
// gets " #2", " #3", ... in the order the dump meets it. Its values are the
// object's members without the ones its name is made of and without the
// nested lists; layers also get "position" (1 at the top).

}  // namespace vorn_tool

#endif
