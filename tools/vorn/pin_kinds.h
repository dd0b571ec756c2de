// How every command counts pins. "Pins" are the component pins (kind 0); the
// pins of other kinds are counted apart, each group under its own name:
// test points (1), vias (2), mounting holes (3), virtual pins (4), connector
// contacts (5), net ties (6), other special pins (every other kind).
#ifndef VORN_TOOLS_VORN_PIN_KINDS_H
#define VORN_TOOLS_VORN_PIN_KINDS_H

#include <cstdint>
#include <map>
#include <string>

#include "walk.h"

namespace vorn_tool {

constexpr int kPinGroupCount = 8;

// The group of a pin kind: the kind itself for 0 to 6, 7 for any other.
int PinGroup(int kind);
// "pins", "test points", ..., "other special pins"; singular with one.
std::string PinGroupWords(int group, uint64_t count);
// The member a group's count has in the dump's special_pins: "test_points",
// "vias", "mounting_holes", ...; "pins" for group 0.
const char* PinGroupKey(int group);

// Counts by group, added up from the dump's objects or from an import.
struct PinTally {
  uint64_t counts[kPinGroupCount] = {};

  // Takes one object of a walk by its list: a component adds its pin_count
  // and its special_pins; a pin under "pins" adds itself when it has no
  // component (a component's own are counted with the component).
  void Add(const char* list, const Json& object);
  // Takes counts by pin kind.
  void AddKinds(const std::map<int32_t, uint64_t>& byKind);
  // "2080 pins, 24 mounting holes": the pins always, then each other group
  // that has any, in group order.
  std::string Text() const;
};

// A component's pins of kinds other than 0, for the dump's special_pins:
// {"mounting_holes": 2}, only the groups it has.
Json SpecialPinsOf(iVORN_Component& component);

}  // namespace vorn_tool

#endif
