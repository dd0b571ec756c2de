#include "pin_kinds.h"

#include <cstring>

namespace vorn_tool {

namespace {

struct GroupWords {
  const char* one;
  const char* many;
  const char* key;
};

const GroupWords kGroups[kPinGroupCount] = {
    {"pin", "pins", "pins"},
    {"test point", "test points", "test_points"},
    {"via", "vias", "vias"},
    {"mounting hole", "mounting holes", "mounting_holes"},
    {"virtual pin", "virtual pins", "virtual_pins"},
    {"connector contact", "connector contacts", "connector_contacts"},
    {"net tie", "net ties", "net_ties"},
    {"other special pin", "other special pins", "other_special_pins"},
};

// The largest kind the library counts on a component (iVORN_ComponentPinKinds).
constexpr int kLastKind = 10;

}  // namespace

int PinGroup(int kind) { return kind >= 0 && kind < kPinGroupCount - 1 ? kind : kPinGroupCount - 1; }

std::string PinGroupWords(int group, uint64_t count) {
  const GroupWords& words = kGroups[PinGroup(group)];
  return count == 1 ? words.one : words.many;
}

const char* PinGroupKey(int group) { return kGroups[PinGroup(group)].key; }

void PinTally::Add(const char* list, const Json& object) {
  if (std::strcmp(list, "components") == 0) {
    const auto pins = object.find("pin_count");
    if (pins != object.end() && pins->is_number_integer() && pins->get<int64_t>() > 0) {
      counts[0] += static_cast<uint64_t>(pins->get<int64_t>());
    }
    const auto special = object.find("special_pins");
    if (special == object.end() || !special->is_object()) return;
    for (int group = 1; group < kPinGroupCount; ++group) {
      const auto n = special->find(kGroups[group].key);
      if (n != special->end() && n->is_number_integer() && n->get<int64_t>() > 0) {
        counts[group] += static_cast<uint64_t>(n->get<int64_t>());
      }
    }
  } else if (std::strcmp(list, "pins") == 0) {
    const auto component = object.find("component");
    if (component != object.end() && !component->is_null()) return;
    const auto kind = object.find("kind");
    ++counts[PinGroup(kind != object.end() && kind->is_number_integer() ? kind->get<int>() : -1)];
  }
}

void PinTally::AddKinds(const std::map<int32_t, uint64_t>& byKind) {
  for (const auto& [kind, n] : byKind) counts[PinGroup(kind)] += n;
}

std::string PinTally::Text() const {
  std::string out = std::to_string(counts[0]) + " " + PinGroupWords(0, counts[0]);
  for (int group = 1; group < kPinGroupCount; ++group) {
    if (counts[group] > 0) out += ", " + std::to_string(counts[group]) + " " + PinGroupWords(group, counts[group]);
  }
  return out;
}

Json SpecialPinsOf(iVORN_Component& component) {
  Json out = Json::object();
  auto* kinds = dynamic_cast<iVORN_ComponentPinKinds*>(&component);
  if (kinds == nullptr) return out;
  uint64_t counts[kPinGroupCount] = {};
  for (int kind = 1; kind <= kLastKind; ++kind) {
    const int n = kinds->GetPinCountOfKind(kind);
    if (n > 0) counts[PinGroup(kind)] += static_cast<uint64_t>(n);
  }
  for (int group = 1; group < kPinGroupCount; ++group) {
    if (counts[group] > 0) out[kGroups[group].key] = counts[group];
  }
  return out;
}

}  // namespace vorn_tool
