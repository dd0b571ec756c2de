// The name indexes of a loaded model, for tools that read the model itself.
#include <functional>
#include <string_view>

#include "model.h"

namespace Halvex {
namespace detail {

namespace {

// A name the database gives: the same test GetName makes.
bool Named(const ObjectRec* rec) { return rec->hasName && !rec->Fails(Op::GetName); }

bool Passes(const ObjectRec* rec, uint64_t mask, bool filtered) {
  if (!filtered) return true;
  const int32_t key = rec->filterKey;
  return key >= 0 && key < 64 && (mask >> key & 1U) != 0;
}

size_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

void NameIndex::Build(const RecList& list) {
  slots_.clear();
  next_.clear();
  invalid_.clear();
  if (list.empty() || list.size() >= UINT32_MAX) return;
  for (size_t pos = 0; pos < list.size(); ++pos)
    if (list[pos]->Fails(Op::IsValid)) invalid_.push_back(static_cast<uint32_t>(pos));
  size_t size = 8;
  while (size < list.size() * 2) size <<= 1;  // at most half full: short probes
  slots_.assign(size, 0);
  next_.assign(list.size(), 0);
  // From the back, so that each name's chain comes out in list order.
  for (size_t pos = list.size(); pos-- > 0;) {
    const ObjectRec* rec = list[pos];
    if (!Named(rec)) continue;
    for (size_t s = HashOf(rec->name) & (size - 1);; s = (s + 1) & (size - 1)) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<uint32_t>(pos + 1);
        break;
      }
      if (list[slots_[s] - 1]->name == rec->name) {
        next_[pos] = slots_[s];
        slots_[s] = static_cast<uint32_t>(pos + 1);
        break;
      }
    }
  }
}

size_t NameIndex::Find(const RecList& list, std::string_view name, uint64_t mask, bool filtered,
                       bool stopAtInvalid) const {
  if (!Built() || next_.size() != list.size()) {
    for (size_t pos = 0; pos < list.size(); ++pos) {
      if (!Passes(list[pos], mask, filtered)) continue;
      if (stopAtInvalid && list[pos]->Fails(Op::IsValid)) break;
      if (Named(list[pos]) && list[pos]->name == name) return pos;
    }
    return list.size();
  }
  size_t found = list.size();
  const size_t size = slots_.size();
  for (size_t s = HashOf(name) & (size - 1); slots_[s] != 0; s = (s + 1) & (size - 1)) {
    if (list[slots_[s] - 1]->name != name) continue;
    for (uint32_t p = slots_[s]; p != 0; p = next_[p - 1])
      if (Passes(list[p - 1], mask, filtered)) {
        found = p - 1;
        break;
      }
    break;
  }
  if (stopAtInvalid)
    for (uint32_t pos : invalid_) {
      if (pos > found) break;  // the found element itself may be the invalid one
      if (Passes(list[pos], mask, filtered)) return list.size();
    }
  return found;
}

void IndexNames(Model& model) {
  for (auto& snapshot : model.snapshots) {
    for (auto& config : snapshot->configs) {
      config->enetNames.Build(config->enets);
      for (CompRec& comp : config->compStore)
        if (comp.pins.size() >= kIndexedListMin) comp.pinNames.Build(comp.pins);
    }
  }
}

}  // namespace detail
}  // namespace Halvex
