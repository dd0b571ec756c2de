// Reading the flat model's records through handles: each lookup checks the
// index against its array, so a damaged image gives false Results, never a
// read outside it.
#ifndef HALVEX_SRC_FLAT_ACCESS_H
#define HALVEX_SRC_FLAT_ACCESS_H

#include <cstring>
#include <string_view>

#include "flat.h"
#include "halvex/halvex.h"
#include "vocabulary.h"

namespace Halvex {
namespace detail {

template <class R>
struct Traits;
#define HALVEX_TRAITS(R, array, K)                                          \
  template <>                                                               \
  struct Traits<R> {                                                        \
    static constexpr Kind kind = Kind::K;                                   \
    static const Span<R>& Of(const Flat& m) { return m.array; }             \
  };
HALVEX_TRAITS(FSnapshot, snapshots, Snapshot)
HALVEX_TRAITS(FConfig, configs, Config)
HALVEX_TRAITS(FDesign, designs, Design)
HALVEX_TRAITS(FLayer, layers, Layer)
HALVEX_TRAITS(FClass, classes, ConstraintClass)
HALVEX_TRAITS(FScheme, schemes, Scheme)
HALVEX_TRAITS(FRule, rules, Rule)
HALVEX_TRAITS(FLayerRule, layerRules, LayerRule)
HALVEX_TRAITS(FNoiseRule, noiseRules, NoiseRule)
HALVEX_TRAITS(FConstVar, constVars, ConstVar)
HALVEX_TRAITS(FComp, comps, Component)
HALVEX_TRAITS(FLogicalComp, logicalComps, LogicalComp)
HALVEX_TRAITS(FLogicalPin, logicalPins, LogicalPin)
HALVEX_TRAITS(FPin, pins, Pin)
HALVEX_TRAITS(FPNet, pnets, PhysicalNet)
HALVEX_TRAITS(FFromTo, fromTos, FromTo)
HALVEX_TRAITS(FENet, enets, ElectricalNet)
HALVEX_TRAITS(FPinPair, pinPairs, PinPair)
HALVEX_TRAITS(FDiffPair, diffPairs, DiffPair)
HALVEX_TRAITS(FCons, cons, Constraint)
#undef HALVEX_TRAITS

// The common part of any object record; null when index is not in its array
// or kind names no object kind (constraints have no Head).
const Head* HeadOf(const Flat& m, uint8_t kind, uint32_t index);
// The constraints a record owns; null when it is of a kind that carries none
// or index is not in its array.
const Range* ConsOf(const Flat& m, uint8_t kind, uint32_t index);
// Both at once: the common part of a record that carries constraints, with
// the constraints it owns; false as ConsOf is null.
bool HeadAndCons(const Flat& m, uint8_t kind, uint32_t index, const Head*& head, const Range*& cons);

// The constraint at a position of Flat::cons (which must be in range) with
// the arrays its value lies in, read as ConstraintRec reads
// (constraint_value.h). Valid() tells whether every range of it lies in its
// array.
class ConsView {
 public:
  ConsView(const Flat& m, uint32_t i)
      : m_(m), c_(m.cons.p[i]), extra_(c_.Flags() != 0 ? m.ExtraOf(i) : nullptr), code(c_.Code()) {}
  // Inline, with Text: every value read asks both.
  bool Valid() const {
    std::string_view text;
    if (HasRendering() && (extra_ == nullptr || !m_.Text(extra_->rendering, text))) return false;
    switch (code) {
      case 2: return m_.doubles.At(c_.value) != nullptr;
      case 3: return m_.texts.At(c_.value) != nullptr && m_.Text(m_.texts.p[c_.value], text);
      case 4: return m_.lists.At(c_.value) != nullptr && m_.ints.Holds(List());
      case 5: return m_.lists.At(c_.value) != nullptr && m_.doubles.Holds(List());
      default: return code <= 6;
    }
  }
  int32_t IntValue() const { return code == 1 ? static_cast<int32_t>(c_.value) : 0; }
  double DoubleValue() const {
    const double* d = code == 2 ? m_.doubles.At(c_.value) : nullptr;
    return d != nullptr ? *d : 0.0;
  }
  std::string_view Text() const {
    std::string_view text;
    const TextRef* t = code == 3 ? m_.texts.At(c_.value) : nullptr;
    if (t != nullptr) m_.Text(*t, text);
    return text;
  }
  size_t IntCount() const { return code == 4 ? List().count : 0; }
  int32_t IntAt(size_t i) const { return m_.ints.p[List().begin + i]; }
  size_t DoubleCount() const { return code == 5 ? List().count : 0; }
  double DoubleAt(size_t i) const { return m_.doubles.p[List().begin + i]; }
  bool HasRendering() const { return (c_.Flags() & kConsRendered) != 0; }
  std::string_view Rendering() const;

 private:
  // The list range (empty when the position lies outside Flat::lists).
  Range List() const {
    const Range* r = m_.lists.At(c_.value);
    return r != nullptr ? *r : Range{};
  }
  const Flat& m_;
  const FCons& c_;
  const FConsExtra* extra_;

 public:
  const uint8_t code;
};

// Fills m.keyOfNumber and m.keyNumbers from m's keys and sets
// m.keysIndexed: linear in the keys, and no index at all past
// kMaxIndexedKeys or when memory runs out (a design has a few hundred keys;
// lookups by text answer for any model).
constexpr uint32_t kMaxIndexedKeys = 1U << 20;
void IndexKeys(const Flat& m) noexcept;
// The position (in Flat::cons) of the first constraint of range cons, which
// must lie in it, whose key is the vocabulary key of that number, or whose
// key text is key; kNoIndex when none is.
uint32_t FindConsByText(const Flat& m, Range cons, std::string_view key);
// Inline: every lookup of a vocabulary key runs it.
inline uint32_t FindConsByNumber(const Flat& m, Range cons, uint32_t number) {
  if (number == 0 || number >= kVocabularyEnd) return kNoIndex;
  if (!m.keysIndexed) IndexKeys(m);
  if (m.keyOfNumber.size() != kVocabularyEnd) return FindConsByText(m, cons, VocabularyKey(number));
  const uint32_t want = m.keyOfNumber[number];
  if (want == kNoIndex) return kNoIndex;
  // Each vocabulary key at one index: the index alone tells the key.
  const uint16_t* numbers = m.keyNumbers.empty() ? nullptr : m.keyNumbers.data();
  const uint32_t known = static_cast<uint32_t>(m.keyNumbers.size());
  for (uint32_t i = cons.begin; i < cons.begin + cons.count; ++i) {
    const FCons& c = m.cons.p[i];
    uint32_t k = c.key;
    if ((c.Flags() & kConsWideKey) != 0) {
      const FConsExtra* e = m.ExtraOf(i);
      if (e == nullptr) continue;
      k = e->key;
    }
    if (numbers == nullptr ? k == want : k < known && numbers[k] == number) return i;
  }
  return kNoIndex;
}

// The position of the first element of the list (count positions at list)
// named name whose filter key is in mask (any when filtered is false), by
// the index when it is sound, else by walking; count when none is. With
// stopAtInvalid, an element that passes the filter and is not valid ends
// the search, as it ends a walk.
uint32_t FindByName(const Flat& m, uint8_t kind, const uint32_t* list, uint32_t count, const NameIdx& idx,
                    std::string_view name, uint64_t mask, bool filtered, bool stopAtInvalid = false);

}  // namespace detail
}  // namespace Halvex

#endif
