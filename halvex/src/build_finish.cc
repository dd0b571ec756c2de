// The end of a build: list memberships become ranges of Flat::refs, the
// lists that follow from others are made, and the name indexes built.
#include <algorithm>

#include "build_state.h"
#include "loader.h"

namespace Halvex {
namespace detail {

Range& BuildState::ListField(ListKind k, uint32_t o) {
  switch (k) {
    case LCfgComps: return a->configs[o].components;
    case LCfgPins: return a->configs[o].pins;
    case LCfgPNets: return a->configs[o].pnets;
    case LCfgENets: return a->configs[o].enets;
    case LCfgDiffPairs: return a->configs[o].diffPairs;
    case LDesLayers: return a->designs[o].layers;
    case LDesClasses: return a->designs[o].classes;
    case LDesSchemes: return a->designs[o].schemes;
    case LDesNoise: return a->designs[o].noiseRules;
    case LDesVars: return a->designs[o].constVars;
    case LClassChildren: return a->classes[o].children;
    case LSchemeRules: return a->schemes[o].rules;
    case LRuleChildren: return a->rules[o].children;
    case LRuleLayerRules: return a->rules[o].layerRules;
    case LCompLogical: return a->comps[o].logical;
    case LCompPins: return a->comps[o].pins;
    case LPNetPins: return a->pnets[o].pins;
    case LPNetFromTos: return a->pnets[o].fromTos;
    case LENetPinPairs: return a->enets[o].pinPairs;
    case LENetPNets: return a->enets[o].pnets;
    default: return a->pins[o].children;
  }
}

Range* BuildState::ConsField(Kind kind, uint32_t i) {
  switch (kind) {
    case Kind::Design: return i < a->designs.size() ? &a->designs[i].cons : nullptr;
    case Kind::Layer: return i < a->layers.size() ? &a->layers[i].cons : nullptr;
    case Kind::ConstraintClass: return i < a->classes.size() ? &a->classes[i].cons : nullptr;
    case Kind::Rule: return i < a->rules.size() ? &a->rules[i].cons : nullptr;
    case Kind::LayerRule: return i < a->layerRules.size() ? &a->layerRules[i].cons : nullptr;
    case Kind::NoiseRule: return i < a->noiseRules.size() ? &a->noiseRules[i].cons : nullptr;
    case Kind::Component: return i < a->comps.size() ? &a->comps[i].cons : nullptr;
    case Kind::Pin: return i < a->pins.size() ? &a->pins[i].cons : nullptr;
    case Kind::PhysicalNet: return i < a->pnets.size() ? &a->pnets[i].cons : nullptr;
    case Kind::FromTo: return i < a->fromTos.size() ? &a->fromTos[i].cons : nullptr;
    case Kind::ElectricalNet: return i < a->enets.size() ? &a->enets[i].cons : nullptr;
    case Kind::PinPair: return i < a->pinPairs.size() ? &a->pinPairs[i].cons : nullptr;
    case Kind::DiffPair: return i < a->diffPairs.size() ? &a->diffPairs[i].cons : nullptr;
    default: return nullptr;
  }
}

namespace {

bool Before(const Link& x, const Link& y) { return x.owner < y.owner || (x.owner == y.owner && x.seq < y.seq); }

// Sorts by owner and seq, ties in the order they came. A stable sort would
// take a buffer as large as the links; when every seq fits 32 bits, each
// link's seq and place are packed into one key, which makes every key
// distinct and an in-place sort gives the same order.
void SortLinks(std::vector<Link>& links) {
  const auto fits = [](const Link& l) { return l.seq >= 0 && l.seq <= int64_t{0xFFFFFFFF}; };
  if (links.size() > 0xFFFFFFFFU || !std::all_of(links.begin(), links.end(), fits)) {
    std::stable_sort(links.begin(), links.end(), Before);
    return;
  }
  const auto key = [](const Link& l) { return static_cast<uint64_t>(l.seq); };
  for (size_t i = 0; i < links.size(); ++i) links[i].seq = static_cast<int64_t>(key(links[i]) << 32 | i);
  std::sort(links.begin(), links.end(), [&](const Link& x, const Link& y) {
    return x.owner < y.owner || (x.owner == y.owner && key(x) < key(y));
  });
  for (Link& l : links) l.seq = static_cast<int64_t>(key(l) >> 32);
}

}  // namespace

void ListBuild::ToLinks() {
  ordered_ = false;
  links_.reserve(members_.size() + 1);
  size_t at = 0;
  for (const Run& r : runs_)
    for (uint32_t i = 0; i < r.count; ++i) links_.push_back(Link{r.owner, members_[at++], i});
  std::vector<uint32_t>().swap(members_);
  std::vector<Run>().swap(runs_);
}

template <class F>
void ListBuild::Emit(F out) {
  if (ordered_) {
    size_t at = 0;
    for (const Run& r : runs_) {
      out(r.owner, members_.data() + at, r.count);
      at += r.count;
    }
  } else {
    if (!std::is_sorted(links_.begin(), links_.end(), Before)) SortLinks(links_);
    std::vector<uint32_t> members;
    for (size_t i = 0; i < links_.size();) {
      const uint32_t owner = links_[i].owner;
      members.clear();
      for (; i < links_.size() && links_[i].owner == owner; ++i) members.push_back(links_[i].member);
      out(owner, members.data(), static_cast<uint32_t>(members.size()));
    }
  }
  std::vector<uint32_t>().swap(members_);
  std::vector<Run>().swap(runs_);
  std::vector<Link>().swap(links_);
  ordered_ = true;
}

// The slots of a name index over count entries: a power of two, at most
// two thirds full.
static size_t SlotsFor(uint32_t count) {
  size_t size = 8;
  while (size * 2 < size_t{count} * 3) size <<= 1;
  return size;
}

// Open addressing at most two thirds full, each name's positions chained
// in list order, so the first that passes a filter is found without a walk.
NameIdx BuildState::Index(Range list, bool pins) {
  NameIdx idx;
  if (list.count == 0) return idx;
  const auto head = [&](uint32_t pos) -> const Head& {
    const uint32_t r = a->refs[list.begin + pos];
    return pins ? a->pins[r].h : a->enets[r].h;
  };
  const auto fails = [&](const Head& h, Op op) {
    return h.fail != 0 && (a->fails[h.fail - 1] & OpBit(op)) != 0;
  };
  const auto name = [&](const Head& h) { return std::string_view(a->text.data() + h.name.off, h.name.len); };
  const size_t size = SlotsFor(list.count);
  idx.slots = Range{Narrow(a->nameSlots.size()), Narrow(size)};
  idx.next = Narrow(a->nameNext.size());
  a->nameSlots.resize(a->nameSlots.size() + size);
  a->nameNext.resize(a->nameNext.size() + list.count);
  idx.invalid.begin = Narrow(a->nameInvalid.size());
  for (uint32_t pos = 0; pos < list.count; ++pos)
    if (fails(head(pos), Op::IsValid)) a->nameInvalid.push_back(pos);
  idx.invalid.count = Narrow(a->nameInvalid.size() - idx.invalid.begin);
  NameSlot* slots = a->nameSlots.data() + idx.slots.begin;
  uint32_t* next = a->nameNext.data() + idx.next;
  for (uint32_t pos = list.count; pos-- > 0;) {
    const Head& h = head(pos);
    if (h.name.len == kNoIndex || fails(h, Op::GetName)) continue;
    const std::string_view n = name(h);
    const uint32_t hash = NameHash(n);
    for (size_t s = hash & (size - 1);; s = (s + 1) & (size - 1)) {
      if (slots[s].pos == 0) {
        slots[s] = NameSlot{pos + 1, hash};
        break;
      }
      if (slots[s].hash == hash && name(head(slots[s].pos - 1)) == n) {
        next[pos] = slots[s].pos;
        slots[s].pos = pos + 1;
        break;
      }
    }
  }
  return idx;
}

void BuildState::MakeLists() {
  // refs at its final size at once: the lists, then the two made from others.
  size_t total = a->pnets.size();
  for (const ListBuild& l : links) total += l.Size();
  for (const FPin& p : a->pins) total += p.parent != kNoIndex ? 1 : 0;
  a->refs.reserve(total);
  const auto emit = [&](ListKind k) {
    links[k].Emit([&](uint32_t owner, const uint32_t* members, uint32_t count) {
      ListField(k, owner) = Range{Narrow(a->refs.size()), count};
      a->refs.insert(a->refs.end(), members, members + count);
    });
  };
  for (int k = 0; k < LListCount; ++k)
    if (k != LENetPNets && k != LPinChildren) emit(static_cast<ListKind>(k));
  // A net's physical nets are the ones that name it, in their configuration's order.
  for (const FConfig& c : a->configs)
    for (uint32_t i = 0; i < c.pnets.count; ++i) {
      const uint32_t n = a->refs[c.pnets.begin + i];
      if (a->pnets[n].enet != kNoIndex) AddLink(LENetPNets, a->pnets[n].enet, n, i);
    }
  emit(LENetPNets);
  // A pin's children follow the order pins came in.
  for (uint32_t i = 0; i < a->pins.size(); ++i)
    if (a->pins[i].parent != kNoIndex) AddLink(LPinChildren, a->pins[i].parent, i, i);
  emit(LPinChildren);
  // The indexes' arrays at their final size at once: grown index by index
  // they would be copied, old beside new, each time they double.
  size_t slots = 0, next = 0;
  const auto count = [&](Range list) {
    slots += list.count == 0 ? 0 : SlotsFor(list.count);
    next += list.count;
  };
  for (const FConfig& c : a->configs) count(c.enets);
  for (const FComp& c : a->comps)
    if (c.pins.count >= kIndexedListMin) count(c.pins);
  a->nameSlots.reserve(a->nameSlots.size() + slots);
  a->nameNext.reserve(a->nameNext.size() + next);
  for (FConfig& c : a->configs) c.enetNames = Index(c.enets, false);
  for (FComp& c : a->comps)
    if (c.pins.count >= kIndexedListMin) c.pinNames = Index(c.pins, true);
}

}  // namespace detail
}  // namespace Halvex
