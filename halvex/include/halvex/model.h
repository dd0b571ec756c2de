// The layout of the design model the database answers from, for code that
// reads it in place: per kind, one array of fixed-size records; names and
// texts in one text area; 32-bit indices instead of pointers; every list a
// range of one index array. The bytes may come from a mapped image file, so
// a reader trusts none of them: every index, offset and range is checked
// against its array before use (Span::At, Span::Holds, ModelArrays::Text).
// The database library and its hosts are built from this one header, so the
// two agree on every record's size.
#ifndef HALVEX_MODEL_H
#define HALVEX_MODEL_H

#include <cstdint>
#include <string_view>

#include "halvex/halvex_export.h"

namespace Halvex {
namespace detail {

// Kinds, stored in the first word of an object's Index.
enum class Kind : uint8_t {
  Snapshot = 1, Config, Design, Layer, ConstraintClass, Scheme, Rule, LayerRule, NoiseRule,
  ConstVar, Component, LogicalComp, LogicalPin, Pin, PhysicalNet, FromTo, ElectricalNet,
  PinPair, DiffPair, Constraint
};

constexpr uint32_t kNoIndex = 0xFFFFFFFFU;

// A text of the text area; len kNoIndex: there is none.
struct TextRef {
  uint32_t off = 0;
  uint32_t len = kNoIndex;
};
// Elements begin .. begin+count of an array.
struct Range {
  uint32_t begin = 0;
  uint32_t count = 0;
};
// A name index over a list: slots of a hash table, and per list position the
// next position of the same name.
struct NameIdx {
  Range slots;         // of Flat::nameSlots; count 0: not built
  uint32_t next = 0;   // first of the list's count entries of Flat::nameNext
  Range invalid;       // of Flat::nameInvalid: the list positions whose IsValid fails, in order
};
struct NameSlot {
  uint32_t pos = 0;   // first list position of a name + 1, 0 when free
  uint32_t hash = 0;  // the name's hash, so a probe rarely reads the record
};

// What every object record begins with; the kinds that carry constraints
// follow it with the range of Flat::cons they own.
struct Head {
  TextRef name;
  uint32_t index = 0;  // the second word of Index, unmasked
  uint32_t fail = 0;   // 1 + position in Flat::fails, 0: no fail list
};

struct FSnapshot { Head h; Range blocks; Range configs; };  // blocks: of Flat::texts
struct FConfig { Head h; Range components, pins, pnets, enets, diffPairs; NameIdx enetNames; };
struct FDesign { Head h; Range cons; Range layers, classes, schemes, noiseRules, constVars; };  // one per configuration
struct FLayer { Head h; Range cons; int32_t type, number, metallic; };
struct FClass { Head h; Range cons; uint32_t parent; Range children; };
struct FScheme { Head h; Range rules; };
struct FRule { Head h; Range cons; uint32_t parent; Range children, layerRules; };
struct FLayerRule { Head h; Range cons; uint32_t layer; int32_t layerIndex; };
struct FNoiseRule { Head h; Range cons; };
struct FConstVar { Head h; int32_t type; TextRef value; };
struct FComp { Head h; Range cons; Range logical, pins; NameIdx pinNames; };
struct FLogicalComp { Head h; TextRef label; Range attributes; };
struct FAttribute { TextRef name; int32_t type; TextRef value; };
struct FLogicalPin { Head h; };
struct FPin { Head h; Range cons; int32_t kind, type; uint32_t logical, parent, component, pnet; Range children; };
struct FPNet { Head h; Range cons; int32_t type; uint32_t enet; Range pins, fromTos; };
struct FFromTo { Head h; Range cons; uint32_t from, to, pnet; };
struct FENet { Head h; Range cons; uint32_t cls, diffPair; Range pnets, pinPairs; };
struct FPinPair { Head h; Range cons; int32_t type; uint32_t first, second, enet; };
struct FDiffPair { Head h; Range cons; uint32_t first, second; };
// One constraint value in 8 bytes. value is, as the code says, the int32
// itself, or a position: of Flat::doubles (a double), of Flat::texts (a
// text), of Flat::lists (a range of Flat::ints or Flat::doubles). Values
// repeat across a design, and each is stored once. What few constraints have
// (a fail list, a rendering, a key number past 16 bits, a stored index past
// 8 bits) is in Flat::consExtras, flagged here.
struct FCons {
  uint16_t key;   // of Flat::keys, unless kConsWideKey
  uint8_t bits;   // the value-type code in the low 3 bits, the flags above
  uint8_t index;  // the stored index, unless kConsWideIndex
  uint32_t value;
  uint8_t Code() const { return bits & 7U; }
  uint8_t Flags() const { return static_cast<uint8_t>(bits >> 3); }
};
constexpr uint8_t kConsRendered = 1;   // the extra's rendering is what GetValueByString answers
constexpr uint8_t kConsFail = 2;       // the extra's fail list applies
constexpr uint8_t kConsWideKey = 4;    // the extra holds the key number
constexpr uint8_t kConsWideIndex = 8;  // the extra holds the stored index
struct FConsExtra {
  uint32_t cons;  // the constraint's position; the array is sorted by it
  uint32_t key;
  uint32_t index;
  uint32_t unused;
  uint64_t fail;
  TextRef rendering;
};

// The arrays, in image order. The element size of each is fixed by the
// format version.
#define HALVEX_FLAT_ARRAYS(X)                                                                          \
  X(char, text) X(TextRef, keys) X(TextRef, texts) X(uint32_t, refs) X(NameSlot, nameSlots)           \
  X(uint32_t, nameNext) X(uint32_t, nameInvalid) X(uint64_t, fails) X(int32_t, ints) X(double, doubles) X(Range, lists)            \
  X(FCons, cons) X(FConsExtra, consExtras)          \
  X(FSnapshot, snapshots) X(FConfig, configs) X(FDesign, designs) X(FLayer, layers) X(FClass, classes) \
  X(FScheme, schemes) X(FRule, rules) X(FLayerRule, layerRules) X(FNoiseRule, noiseRules)              \
  X(FConstVar, constVars) X(FComp, comps) X(FLogicalComp, logicalComps) X(FAttribute, attributes)      \
  X(FLogicalPin, logicalPins) X(FPin, pins) X(FPNet, pnets) X(FFromTo, fromTos) X(FENet, enets)        \
  X(FPinPair, pinPairs) X(FDiffPair, diffPairs)

enum class Arr : uint32_t {
#define HALVEX_ARR_ENUM(type, name) name,
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_ENUM)
#undef HALVEX_ARR_ENUM
      Count
};
constexpr uint32_t kArrayCount = static_cast<uint32_t>(Arr::Count);

template <class T>
struct Span {
  const T* p = nullptr;
  uint32_t n = 0;
  const T* At(uint32_t i) const { return i < n ? p + i : nullptr; }
  bool Holds(Range r) const { return r.begin <= n && r.count <= n - r.begin; }
};

// The arrays of one model, read-only.
struct ModelArrays {
  uint64_t fail = 0;  // the top level's fail list: connection operations
#define HALVEX_ARR_SPAN(type, name) Span<type> name;
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_SPAN)
#undef HALVEX_ARR_SPAN

  // A text; false when the reference does not lie in the text area.
  bool Text(TextRef t, std::string_view& out) const {
    if (t.len == kNoIndex || t.off > text.n || t.len > text.n - t.off) return false;
    out = std::string_view(text.p + t.off, t.len);
    return true;
  }
};

}  // namespace detail

class ISnapshot; class IVornConfig; class IVornDesign; class IVornLayer; class IVornConstraintClass;
class IVornScheme; class IVornSchemaNetClassRule; class IVornLayerRule; class IVornNoiseRule; class IVornConstVar;
class IVornComp; class IComp; class IPin; class IVornPin; class IVornPhysicalNet; class IVornFromTo;
class IVornElectricalNet; class IVornPinPair; class IVornDiffPair; class IVornConstraint;

namespace detail {

// The record a handle of the database interface type T stands on
// (halvex/halvex.h): its type, its kind and its array. known is false for a
// type without one.
template <class T>
struct RecordOf {
  static constexpr bool known = false;
};
#define HALVEX_RECORD_OF(T, R, array, K)                                  \
  template <>                                                             \
  struct RecordOf<T> {                                                    \
    static constexpr bool known = true;                                   \
    using Type = R;                                                       \
    static constexpr Kind kind = Kind::K;                                 \
    static const Span<R>& Of(const ModelArrays& a) { return a.array; }    \
  };
HALVEX_RECORD_OF(ISnapshot, FSnapshot, snapshots, Snapshot)
HALVEX_RECORD_OF(IVornConfig, FConfig, configs, Config)
HALVEX_RECORD_OF(IVornDesign, FDesign, designs, Design)
HALVEX_RECORD_OF(IVornLayer, FLayer, layers, Layer)
HALVEX_RECORD_OF(IVornConstraintClass, FClass, classes, ConstraintClass)
HALVEX_RECORD_OF(IVornScheme, FScheme, schemes, Scheme)
HALVEX_RECORD_OF(IVornSchemaNetClassRule, FRule, rules, Rule)
HALVEX_RECORD_OF(IVornLayerRule, FLayerRule, layerRules, LayerRule)
HALVEX_RECORD_OF(IVornNoiseRule, FNoiseRule, noiseRules, NoiseRule)
HALVEX_RECORD_OF(IVornConstVar, FConstVar, constVars, ConstVar)
HALVEX_RECORD_OF(IVornComp, FComp, comps, Component)
HALVEX_RECORD_OF(IComp, FLogicalComp, logicalComps, LogicalComp)
HALVEX_RECORD_OF(IPin, FLogicalPin, logicalPins, LogicalPin)
HALVEX_RECORD_OF(IVornPin, FPin, pins, Pin)
HALVEX_RECORD_OF(IVornPhysicalNet, FPNet, pnets, PhysicalNet)
HALVEX_RECORD_OF(IVornFromTo, FFromTo, fromTos, FromTo)
HALVEX_RECORD_OF(IVornElectricalNet, FENet, enets, ElectricalNet)
HALVEX_RECORD_OF(IVornPinPair, FPinPair, pinPairs, PinPair)
HALVEX_RECORD_OF(IVornDiffPair, FDiffPair, diffPairs, DiffPair)
HALVEX_RECORD_OF(IVornConstraint, FCons, cons, Constraint)
#undef HALVEX_RECORD_OF

struct Flat;
// The arrays of the model a handle points at (detail::Access::Model); null
// for null.
HALVEX_API const ModelArrays* ArraysOf(const Flat* model) noexcept;

}  // namespace detail
}  // namespace Halvex

#endif
