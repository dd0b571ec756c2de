#include "flat_access.h"

#include <new>

#include "vocabulary.h"

namespace Halvex {
namespace detail {

namespace {

template <class R>
const Head* HeadIn(const Flat& m, uint32_t index) {
  const R* r = Traits<R>::Of(m).At(index);
  return r != nullptr ? &r->h : nullptr;
}

template <class R>
const Range* ConsIn(const Flat& m, uint32_t index) {
  const R* r = Traits<R>::Of(m).At(index);
  return r != nullptr ? &r->cons : nullptr;
}

template <class R>
bool BothIn(const Flat& m, uint32_t index, const Head*& head, const Range*& cons) {
  const R* r = Traits<R>::Of(m).At(index);
  if (r == nullptr) return false;
  head = &r->h;
  cons = &r->cons;
  return true;
}

// The filter key of list elements of that kind: pin kind, pin-pair type.
bool Passes(const Flat& m, uint8_t kind, uint32_t index, uint64_t mask) {
  int32_t key = -1;
  if (kind == static_cast<uint8_t>(Kind::Pin)) {
    if (const FPin* p = m.pins.At(index)) key = p->kind;
  } else if (kind == static_cast<uint8_t>(Kind::PinPair)) {
    if (const FPinPair* p = m.pinPairs.At(index)) key = p->type;
  }
  return key >= 0 && key < 64 && (mask >> key & 1U) != 0;
}

bool NamedAs(const Flat& m, const Head* h, std::string_view name) {
  std::string_view text;
  return h != nullptr && (m.FailOf(h->fail) & OpBit(Op::GetName)) == 0 && m.Text(h->name, text) && text == name;
}

}  // namespace

const Head* HeadOf(const Flat& m, uint8_t kind, uint32_t index) {
  switch (static_cast<Kind>(kind)) {
    case Kind::Snapshot: return HeadIn<FSnapshot>(m, index);
    case Kind::Config: return HeadIn<FConfig>(m, index);
    case Kind::Design: return HeadIn<FDesign>(m, index);
    case Kind::Layer: return HeadIn<FLayer>(m, index);
    case Kind::ConstraintClass: return HeadIn<FClass>(m, index);
    case Kind::Scheme: return HeadIn<FScheme>(m, index);
    case Kind::Rule: return HeadIn<FRule>(m, index);
    case Kind::LayerRule: return HeadIn<FLayerRule>(m, index);
    case Kind::NoiseRule: return HeadIn<FNoiseRule>(m, index);
    case Kind::ConstVar: return HeadIn<FConstVar>(m, index);
    case Kind::Component: return HeadIn<FComp>(m, index);
    case Kind::LogicalComp: return HeadIn<FLogicalComp>(m, index);
    case Kind::LogicalPin: return HeadIn<FLogicalPin>(m, index);
    case Kind::Pin: return HeadIn<FPin>(m, index);
    case Kind::PhysicalNet: return HeadIn<FPNet>(m, index);
    case Kind::FromTo: return HeadIn<FFromTo>(m, index);
    case Kind::ElectricalNet: return HeadIn<FENet>(m, index);
    case Kind::PinPair: return HeadIn<FPinPair>(m, index);
    case Kind::DiffPair: return HeadIn<FDiffPair>(m, index);
    default: return nullptr;
  }
}

const ModelArrays* ArraysOf(const Flat* model) noexcept { return model; }

const FConsExtra* Flat::ExtraOf(uint32_t i) const {
  if (cons.At(i) == nullptr || cons.p[i].Flags() == 0) return nullptr;
  uint32_t lo = 0, hi = consExtras.n;  // sorted by position: a binary search
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (consExtras.p[mid].cons < i)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < consExtras.n && consExtras.p[lo].cons == i ? consExtras.p + lo : nullptr;
}

uint64_t Flat::ExtraFail(uint32_t i) const {
  const FConsExtra* e = ExtraOf(i);
  return e != nullptr ? e->fail : ~uint64_t{0};  // flagged but missing: nothing answers
}

bool Flat::ConsKey(uint32_t i, std::string_view& key) const {
  const FCons* c = cons.At(i);
  if (c == nullptr) return false;
  uint32_t number = c->key;
  if ((c->Flags() & kConsWideKey) != 0) {
    const FConsExtra* e = ExtraOf(i);
    if (e == nullptr) return false;
    number = e->key;
  }
  const TextRef* k = keys.At(number);
  return k != nullptr && Text(*k, key);
}

uint32_t Flat::ConsIndex(uint32_t i) const {
  if ((cons.p[i].Flags() & kConsWideIndex) == 0) return cons.p[i].index;
  const FConsExtra* e = ExtraOf(i);
  return e != nullptr ? e->index : 0;
}

const Range* ConsOf(const Flat& m, uint8_t kind, uint32_t index) {
  switch (static_cast<Kind>(kind)) {
    case Kind::Design: return ConsIn<FDesign>(m, index);
    case Kind::Layer: return ConsIn<FLayer>(m, index);
    case Kind::ConstraintClass: return ConsIn<FClass>(m, index);
    case Kind::Rule: return ConsIn<FRule>(m, index);
    case Kind::LayerRule: return ConsIn<FLayerRule>(m, index);
    case Kind::NoiseRule: return ConsIn<FNoiseRule>(m, index);
    case Kind::Component: return ConsIn<FComp>(m, index);
    case Kind::Pin: return ConsIn<FPin>(m, index);
    case Kind::PhysicalNet: return ConsIn<FPNet>(m, index);
    case Kind::FromTo: return ConsIn<FFromTo>(m, index);
    case Kind::ElectricalNet: return ConsIn<FENet>(m, index);
    case Kind::PinPair: return ConsIn<FPinPair>(m, index);
    case Kind::DiffPair: return ConsIn<FDiffPair>(m, index);
    default: return nullptr;
  }
}

bool HeadAndCons(const Flat& m, uint8_t kind, uint32_t index, const Head*& head, const Range*& cons) {
  switch (static_cast<Kind>(kind)) {
    case Kind::Design: return BothIn<FDesign>(m, index, head, cons);
    case Kind::Layer: return BothIn<FLayer>(m, index, head, cons);
    case Kind::ConstraintClass: return BothIn<FClass>(m, index, head, cons);
    case Kind::Rule: return BothIn<FRule>(m, index, head, cons);
    case Kind::LayerRule: return BothIn<FLayerRule>(m, index, head, cons);
    case Kind::NoiseRule: return BothIn<FNoiseRule>(m, index, head, cons);
    case Kind::Component: return BothIn<FComp>(m, index, head, cons);
    case Kind::Pin: return BothIn<FPin>(m, index, head, cons);
    case Kind::PhysicalNet: return BothIn<FPNet>(m, index, head, cons);
    case Kind::FromTo: return BothIn<FFromTo>(m, index, head, cons);
    case Kind::ElectricalNet: return BothIn<FENet>(m, index, head, cons);
    case Kind::PinPair: return BothIn<FPinPair>(m, index, head, cons);
    case Kind::DiffPair: return BothIn<FDiffPair>(m, index, head, cons);
    default: return false;
  }
}

std::string_view ConsView::Rendering() const {
  std::string_view text;
  if (HasRendering() && extra_ != nullptr) m_.Text(extra_->rendering, text);
  return text;
}

static_assert(kVocabularyEnd <= 0xFFFF, "vocabulary numbers fit Flat::keyNumbers");

void IndexKeys(const Flat& m) noexcept {
  m.keysIndexed = true;
  m.keyOfNumber.clear();
  m.keyNumbers.clear();
  if (m.keys.n > kMaxIndexedKeys) return;
  try {
    std::vector<uint32_t> byNumber(kVocabularyEnd, kNoIndex);
    std::vector<uint16_t> numbers(m.keys.n, 0);
    bool once = true;  // each vocabulary key at one index
    for (uint32_t i = 0; i < m.keys.n; ++i) {
      std::string_view text;
      if (!m.Text(m.keys.p[i], text)) continue;
      const uint32_t number = VocabularyNumber(text);
      if (number == 0) continue;
      numbers[i] = static_cast<uint16_t>(number);
      if (byNumber[number] == kNoIndex)
        byNumber[number] = i;
      else
        once = false;
    }
    if (!once) m.keyNumbers = std::move(numbers);
    m.keyOfNumber = std::move(byNumber);
  } catch (const std::bad_alloc&) {  // then lookups compare texts
    m.keyNumbers.clear();
  }
}

uint32_t FindConsByText(const Flat& m, Range cons, std::string_view key) {
  // Walks ask for many keys an object does not have: the length rules most
  // out before any text is compared.
  for (uint32_t i = cons.begin; i < cons.begin + cons.count; ++i) {
    const FCons& c = m.cons.p[i];
    std::string_view text;
    if ((c.Flags() & kConsWideKey) == 0) {
      const TextRef* k = m.keys.At(c.key);
      if (k == nullptr || k->len != key.size() || !m.Text(*k, text)) continue;
    } else if (!m.ConsKey(i, text)) {
      continue;
    }
    if (text == key) return i;
  }
  return kNoIndex;
}

uint32_t Settle(const Flat* model, uint8_t kind, const uint32_t* list, uint32_t pos, uint32_t end, uint64_t mask,
                bool filtered) {
  if (!filtered || model == nullptr) return pos;
  while (pos < end && !Passes(*model, kind, list[pos], mask)) ++pos;
  return pos;
}

namespace {

// The index's answer alone (the index must be sound).
uint32_t FindIndexed(const Flat& m, uint8_t kind, const uint32_t* list, uint32_t count, const NameIdx& idx,
                     std::string_view name, uint64_t mask, bool filtered) {
  const uint32_t size = idx.slots.count;
  const NameSlot* slots = m.nameSlots.p + idx.slots.begin;
  const uint32_t* next = m.nameNext.p + idx.next;
  const uint32_t hash = NameHash(name);
  // Each probe and each chain is bounded by its table's size, whatever the
  // table holds.
  uint32_t s = hash & (size - 1);
  for (uint32_t probes = 0; probes < size && slots[s].pos != 0; ++probes, s = (s + 1) & (size - 1)) {
    const uint32_t first = slots[s].pos;
    if (slots[s].hash != hash || first > count || !NamedAs(m, HeadOf(m, kind, list[first - 1]), name)) continue;
    uint32_t p = first;
    for (uint32_t steps = 0; p != 0 && p <= count && steps < count; ++steps, p = next[p - 1])
      if (!filtered || Passes(m, kind, list[p - 1], mask)) return p - 1;
    break;
  }
  return count;
}

}  // namespace

uint32_t FindByName(const Flat& m, uint8_t kind, const uint32_t* list, uint32_t count, const NameIdx& idx,
                    std::string_view name, uint64_t mask, bool filtered, bool stopAtInvalid) {
  const uint32_t size = idx.slots.count;
  const bool sound = size != 0 && (size & (size - 1)) == 0 && m.nameSlots.Holds(idx.slots) &&
                     m.nameNext.Holds(Range{idx.next, count}) && m.nameInvalid.Holds(idx.invalid);
  if (!sound) {
    for (uint32_t pos = 0; pos < count; ++pos) {
      if (filtered && !Passes(m, kind, list[pos], mask)) continue;
      const Head* h = HeadOf(m, kind, list[pos]);
      if (stopAtInvalid && (h == nullptr || (m.FailOf(h->fail) & OpBit(Op::IsValid)) != 0)) break;
      if (NamedAs(m, h, name)) return pos;
    }
    return count;
  }
  const uint32_t found = FindIndexed(m, kind, list, count, idx, name, mask, filtered);
  if (stopAtInvalid) {
    for (uint32_t i = idx.invalid.begin; i < idx.invalid.begin + idx.invalid.count; ++i) {
      const uint32_t pos = m.nameInvalid.p[i];
      if (pos > found || pos >= count) break;  // the found element itself may be the one not valid
      if (!filtered || Passes(m, kind, list[pos], mask)) return count;
    }
  }
  return found;
}

}  // namespace detail
}  // namespace Halvex
