#include "vocabulary.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace Halvex {
namespace detail {
namespace {

constexpr std::string_view kEntries[] = {
#define VORN_KEY_TABLE(table, size)
#define VORN_KEY(table, key, code) key,
#include "key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
};
constexpr uint32_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

const std::unordered_map<std::string_view, int>& Vocabulary() {
  // Keys that stand in several tables have the same code in each, so the
  // first entry of a key decides.
  static const std::unordered_map<std::string_view, int> map = [] {
    std::unordered_map<std::string_view, int> m;
#define VORN_KEY_TABLE(table, size)
#define VORN_KEY(table, key, code) m.emplace(key, code);
#include "key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
    return m;
  }();
  return map;
}

// A key as two words and its length: bytes 0..7 and the last eight (for a
// key shorter than 8 the bytes in the first, the second 0). Up to 16 bytes
// they are the whole key, so that most lookups compare words, not texts.
struct Words {
  uint64_t a = 0, b = 0;
  size_t n = 0;
  explicit Words(std::string_view key) : n(key.size()) {
    const char* p = key.data();
    if (n >= 8) {
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
      uint32_t x, y;
      std::memcpy(&x, p, 4);
      std::memcpy(&y, p + n - 4, 4);
      a = x | uint64_t{y} << 32;
    } else {
      for (size_t i = 0; i < n; ++i) a |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
  }
  uint32_t Hash() const {
    const uint64_t h = (a ^ (b >> 3 | b << 61) ^ n) * 0x9E3779B97F4A7C15ULL;
    return static_cast<uint32_t>(h >> 32);
  }
};

// Open addressing over the distinct keys, at least twice as many slots as entries.
struct NumberTable {
  static constexpr uint32_t kSlots = 1024;
  static_assert(kEntryCount * 2 <= kSlots, "the number table is too small for the vocabulary");
  struct Slot {
    uint64_t a = 0, b = 0;
    uint32_t n = 0;
    uint32_t number = 0;  // 0: free
  };
  Slot slot[kSlots];
  NumberTable() {
    for (uint32_t e = 0; e < kEntryCount; ++e) {
      const Words w(kEntries[e]);
      uint32_t s = w.Hash() & (kSlots - 1);
      for (; slot[s].number != 0; s = (s + 1) & (kSlots - 1))
        if (kEntries[slot[s].number - 1] == kEntries[e]) break;
      if (slot[s].number == 0) slot[s] = Slot{w.a, w.b, static_cast<uint32_t>(w.n), e + 1};  // the first entry decides
    }
  }
};

const NumberTable& Numbers() {
  static const NumberTable table;
  return table;
}

}  // namespace

int VocabularyCode(std::string_view key) {
  const auto& map = Vocabulary();
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

size_t VocabularySize() { return Vocabulary().size(); }

uint32_t VocabularyNumber(std::string_view key) {
  const NumberTable& t = Numbers();
  const Words w(key);
  for (uint32_t s = w.Hash() & (NumberTable::kSlots - 1); t.slot[s].number != 0; s = (s + 1) & (NumberTable::kSlots - 1)) {
    const NumberTable::Slot& slot = t.slot[s];
    if (slot.a != w.a || slot.b != w.b || slot.n != w.n) continue;
    if (w.n <= 16 || kEntries[slot.number - 1] == key) return slot.number;
  }
  return 0;
}

static_assert(kVocabularyEnd == kEntryCount + 1, "the vocabulary's numbers end past its last entry");

std::string_view VocabularyKey(uint32_t number) {
  return number != 0 && number <= kEntryCount ? kEntries[number - 1] : std::string_view();
}

}  // namespace detail
}  // namespace Halvex
