// The flat design model the database answers from: per kind, one array of
// fixed-size records; names and texts in one text area; 32-bit indices
// instead of pointers; every list a range of one index array. The same bytes
// are built in memory from a database or a description, or mapped from an
// image file, so nothing in them is trusted: every index, offset and range is
// checked against its array before use.
#ifndef HALVEX_SRC_FLAT_H
#define HALVEX_SRC_FLAT_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "ops.h"
#include "shared/platform.h"

namespace Halvex {
namespace detail {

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

// A read-only mapping of a file, released with the model.
using Mapped = vorn::Platform::MappedFile;

// The model. Not copyable: handles point at it.
struct Flat {
  Flat() = default;
  Flat(const Flat&) = delete;
  Flat& operator=(const Flat&) = delete;

  uint64_t fail = 0;  // the top level's fail list: connection operations
#define HALVEX_ARR_SPAN(type, name) Span<type> name;
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_SPAN)
#undef HALVEX_ARR_SPAN

  // What the arrays lie in: the vectors they were built in, or the image
  // they are mapped from.
  struct Owner {
    virtual ~Owner() = default;
  };
  std::unique_ptr<Owner> owned;
  std::unique_ptr<Mapped> mapped;

  // Constraint keys by vocabulary number, made once, at the first lookup by
  // number (IndexKeys, flat_access.h; not at open, so that opening an image
  // reads no more of it), so that a lookup compares integers: per number the
  // first key index of its text, kNoIndex when the design has none.
  // keyNumbers, only when a vocabulary key stands at several indices: per
  // key index its vocabulary number (0: none). A model left unindexed has
  // no keyOfNumber. The model's one thread at a time makes them.
  mutable bool keysIndexed = false;
  mutable std::vector<uint32_t> keyOfNumber;
  mutable std::vector<uint16_t> keyNumbers;

  // A text; empty when the reference does not lie in the text area.
  bool Text(TextRef t, std::string_view& out) const {
    if (t.len == kNoIndex || t.off > text.n || t.len > text.n - t.off) return false;
    out = std::string_view(text.p + t.off, t.len);
    return true;
  }
  uint64_t FailOf(uint32_t slot) const {
    const uint64_t* f = slot != 0 ? fails.At(slot - 1) : nullptr;
    return f != nullptr ? *f : 0;
  }
  // The extra of the constraint at position i; null when it has none.
  const FConsExtra* ExtraOf(uint32_t i) const;
  uint64_t ConsFail(uint32_t i) const {
    const FCons* c = cons.At(i);
    return c == nullptr || (c->Flags() & kConsFail) == 0 ? 0 : ExtraFail(i);
  }
  uint64_t ExtraFail(uint32_t i) const;
  // The key of the constraint at position i; false when it names none.
  bool ConsKey(uint32_t i, std::string_view& key) const;
  // The stored index of the constraint at position i, which must be in range.
  uint32_t ConsIndex(uint32_t i) const;
};

// The 32-bit hash a name slot keeps (FNV-1a).
inline uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261U;
  for (unsigned char ch : name) h = (h ^ ch) * 16777619U;
  return h;
}

// The byte layout of a model: where each array starts in the block (a
// multiple of 8 from its start) and how many elements it has.
struct Layout {
  uint64_t offset[kArrayCount] = {};
  uint64_t count[kArrayCount] = {};
};
uint64_t ElementSize(Arr a);

// Points flat's spans at the arrays of block. False with error when an array
// does not lie in the block; the block stays the caller's.
bool Attach(const unsigned char* block, size_t size, const Layout& layout, Flat& flat, std::string& error);

}  // namespace detail
}  // namespace Halvex

#endif
