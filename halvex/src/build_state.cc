// Resolving a builder's references: at once when the object named is known,
// else when its configuration ends.
#include "build_state.h"

#include "loader.h"
#include "message_text.h"

namespace Halvex {
namespace detail {

// Fail throws, so the dereference below is reached only while a configuration is open. The error
// carries the snapshot's path inside a snapshot and an empty path elsewhere.
ConfigState& BuildState::Cfg(const char* what) {
  if (!cfg) Fail(inSnapshot ? snapshotPath : std::string(), std::string(what) + " outside a configuration");
  return *cfg;
}

// Searches from the innermost open object outwards. The pointer goes into the vector open, so it
// must not be kept across a push that may reallocate it.
OpenObject* BuildState::Top(Kind kind) {
  for (size_t i = open.size(); i-- > 0;)
    if (open[i].kind == kind) return &open[i];
  return nullptr;
}

// A missing name and an empty one both give an empty string; a caller that must tell them apart
// tests len first, as Label does.
std::string BuildState::NameOf(const Head& h) const {
  if (h.name.len == kNoIndex) return std::string();
  return std::string(a->text.data() + h.name.off, h.name.len);
}

// How messages name an object: its quoted name, or for an unnamed one its stored index, such as
// #7.
std::string BuildState::Label(const Head& h) const {
  return h.name.len != kNoIndex ? Quoted(NameOf(h)) : "#" + std::to_string(h.index);
}

void BuildState::Register(std::unordered_map<std::string, uint32_t>& ids, const char* what, std::string id,
                          uint32_t object, const std::string& idPath) {
  // emplace keeps the entry already there, so a duplicate never redirects an id. The message reads
  // the id from the map because the argument may have been moved from.
  const auto placed = ids.emplace(std::move(id), object);
  if (!placed.second) Fail(idPath, std::string("duplicate ") + what + " id " + Quoted(placed.first->first));
}

// A class by its path of names; at each level the first class of the name.
uint32_t BuildState::FindClass(const std::string& full) const {
  // For "a/b" the first round looks up (kNoIndex, "a"), the second (index of a, "b"). Each part
  // ends at a slash, so a class whose own name holds one is never matched.
  uint32_t parent = kNoIndex;
  size_t start = 0;
  while (true) {
    const size_t slash = full.find('/', start);
    const std::string part = full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const auto it = cfg->classByName.find(std::make_pair(parent, part));
    if (it == cfg->classByName.end()) return kNoIndex;
    if (slash == std::string::npos) return it->second;
    parent = it->second;
    start = slash + 1;
  }
}

namespace {

const char* WhatOf(Wait what) {
  switch (what) {
    case Wait::PNetENet:
    case Wait::DiffFirst:
    case Wait::DiffSecond: return "electrical net";
    case Wait::Layer: return "layer";
    case Wait::Class: return "constraint class";
    default: return "pin";
  }
}

}  // namespace

// Looks only in the open configuration's ids, so cfg must be set. Every kind of reference not
// listed in the switch names a pin.
uint32_t BuildState::Find(Wait what, const std::string& id) const {
  const std::unordered_map<std::string, uint32_t>* ids = &cfg->pinIds;
  switch (what) {
    case Wait::PNetENet:
    case Wait::DiffFirst:
    case Wait::DiffSecond: ids = &cfg->enetIds; break;
    case Wait::Layer: ids = &cfg->layerByName; break;
    case Wait::Class: return FindClass(id);
    default: break;
  }
  const auto it = ids->find(id);
  return it == ids->end() ? kNoIndex : it->second;
}

void BuildState::Apply(Wait what, uint32_t object, uint32_t pos, uint32_t target, const std::string& id,
                       const std::string& path) {
  switch (what) {
    case Wait::PinParent: a->pins[object].parent = target; break;
    case Wait::PNetENet: a->pnets[object].enet = target; break;
    case Wait::PNetPin: {
      FPin& p = a->pins[target];
      // Tested before anything is written: a pin has one pnet field, so a second net, or the same
      // net listing it twice, is refused.
      if (p.pnet != kNoIndex) {
        const std::string other = p.pnet == object ? "this physical net" : "physical net " + Label(a->pnets[p.pnet].h);
        Fail(path, "pin " + Quoted(id) + " is already in " + other);
      }
      // pos keeps the pin's place in the net's list however late it resolves: places 0, 2, 1
      // arriving in that order are sorted back when the lists are made.
      p.pnet = object;
      AddLink(LPNetPins, object, target, pos);
      break;
    }
    case Wait::From: a->fromTos[object].from = target; break;
    case Wait::To: a->fromTos[object].to = target; break;
    case Wait::PairFirst: a->pinPairs[object].first = target; break;
    case Wait::PairSecond: a->pinPairs[object].second = target; break;
    case Wait::DiffFirst:
    case Wait::DiffSecond: {
      // A net belongs to at most one differential pair: GetParentDiffPair has one answer.
      FENet& e = a->enets[target];
      if (e.diffPair != kNoIndex) {
        const std::string other = e.diffPair == object ? "this pair" : "differential pair " + Label(a->diffPairs[e.diffPair].h);
        Fail(path, "electrical net " + Quoted(id) + " is already in " + other);
      }
      e.diffPair = object;
      (what == Wait::DiffFirst ? a->diffPairs[object].first : a->diffPairs[object].second) = target;
      break;
    }
    case Wait::Layer: a->layerRules[object].layer = target; break;
    case Wait::Class: a->enets[object].cls = target; break;
  }
}

void BuildState::Refer(Wait what, uint32_t object, uint32_t pos, const Ref& ref, const std::string& path) {
  if (ref.IsId()) {
    std::string id(ref.IdText());
    const uint32_t target = Find(what, id);
    if (target == kNoIndex)
      cfg->pending.push_back(Pending{what, object, pos, std::move(id), path});
    else
      Apply(what, object, pos, target, id, path);
    return;
  }
  const uint32_t target = ref.HandleValue();
  size_t count = a->pins.size();
  if (what == Wait::PNetENet || what == Wait::DiffFirst || what == Wait::DiffSecond) count = a->enets.size();
  if (what == Wait::Layer) count = a->layers.size();
  if (what == Wait::Class) count = a->classes.size();
  // A handle is a position in an array, so its object must already exist; it never waits as an id
  // can. Apply indexes without a check and relies on this one.
  if (target >= count) Fail(path, std::string("no ") + WhatOf(what) + " #" + std::to_string(target));
  Apply(what, object, pos, target, std::string(), path);
}

void BuildState::ResolvePending() {
  // Apply adds nothing to pending, so the loop may walk it directly. An id still unknown here is
  // an error at the path where it was written.
  for (const Pending& p : cfg->pending) {
    const uint32_t target = Find(p.what, p.id);
    if (target == kNoIndex) Fail(p.path, std::string("no ") + WhatOf(p.what) + " " + Quoted(p.id));
    Apply(p.what, p.object, p.pos, target, p.id, p.path);
  }
  std::vector<Pending>().swap(cfg->pending);
}

// Each walk stops after kMaxNesting levels, so a long chain costs no more
// than a short one.
void BuildState::CheckPinParents() {
  // Parents given by a later pin's id are set only by ResolvePending, so the walk is complete only
  // after it.
  for (const auto& [pin, path] : cfg->parented) {
    size_t levels = 0;
    for (uint32_t up = a->pins[pin].parent; up != kNoIndex; up = a->pins[up].parent) {
      if (up == pin) Fail(path, "pin parents form a cycle");
      // Also ends the walk of a pin that hangs below a cycle without being part of it, which never
      // meets itself. Exactly kMaxNesting ancestors are still accepted.
      if (++levels > kMaxNesting) Fail(path, "pin parents nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }
}

}  // namespace detail
}  // namespace Halvex
