// The flat design model the database answers from: the arrays whose layout
// halvex/model.h gives, and what owns them. The same bytes are built in
// memory from a database or a description, or mapped from an image file, so
// nothing in them is trusted: every index, offset and range is checked
// against its array before use.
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

// A read-only mapping of a file, released with the model.
using Mapped = vorn::Platform::MappedFile;

// The model. Not copyable: handles point at it.
struct Flat : ModelArrays {
  Flat() = default;
  Flat(const Flat&) = delete;
  Flat& operator=(const Flat&) = delete;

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
