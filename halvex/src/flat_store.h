// The arrays of a flat model while it is being made, and the stores that
// keep repeated texts and values once: what the builder appends to and what
// the finished model answers from.
#ifndef HALVEX_SRC_FLAT_STORE_H
#define HALVEX_SRC_FLAT_STORE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flat.h"

namespace Halvex {
namespace detail {

// Thrown when an array outgrows 32-bit indices.
struct TooBig {};

inline uint32_t Narrow(size_t n) {
  if (n >= kNoIndex) throw TooBig{};
  return static_cast<uint32_t>(n);
}

class FlatStore : public Flat::Owner {
 public:
#define HALVEX_ARR_VECTOR(type, name) std::vector<type> name;
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_VECTOR)
#undef HALVEX_ARR_VECTOR

  // A text of the text area, stored once however often it is asked for.
  TextRef Text(std::string_view s);
  // The position of a fail mask (0: none).
  uint32_t Fail(uint64_t mask);
  Head HeadOf(bool hasName, std::string_view name, uint32_t index, uint64_t fail) {
    Head h;
    if (hasName) h.name = Text(name);
    h.index = index;
    h.fail = Fail(fail);
    return h;
  }
  // Appends one constraint to Flat::cons. ints/doubles: the list values of
  // codes 4 and 5.
  void Constraint(std::string_view key, uint32_t index, uint64_t fail, uint8_t code, int32_t intValue,
                  double doubleValue, std::string_view text, const int32_t* ints, size_t intCount,
                  const double* doubles, size_t doubleCount, bool rendered, std::string_view rendering);
  // Drops the lookup tables; the arrays stay.
  void DropLookups();
  // Points flat's spans at the arrays.
  void Attach(Flat& flat);

 private:
  struct TextSlot {
    uint32_t off = kNoIndex;  // kNoIndex: free
    uint32_t hash = 0;
  };
  // Puts s at the end of the text area.
  TextRef Append(std::string_view s);
  void GrowTexts();
  uint32_t Key(std::string_view key);
  uint32_t DoubleAt(double v);
  uint32_t TextAt(std::string_view s);
  template <class T>
  uint32_t ListAt(std::vector<T>& values, const T* entries, size_t count) {
    lists.push_back(Range{Narrow(values.size()), Narrow(count)});
    values.insert(values.end(), entries, entries + count);
    Narrow(values.size());
    return Narrow(lists.size() - 1);
  }

  std::vector<TextSlot> textSlots_;  // open addressing, at most two thirds full
  size_t textCount_ = 0;
  std::unordered_map<uint32_t, uint32_t> keyIds_;     // by place in the text area
  std::unordered_map<uint64_t, uint32_t> doubleIds_;
  std::unordered_map<uint32_t, uint32_t> textIds_;  // by place in the text area
};

}  // namespace detail
}  // namespace Halvex

#endif
