#include "vocabulary.h"

#include <string_view>
#include <unordered_map>

namespace Halvex {
namespace detail {
namespace {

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

}  // namespace

int VocabularyCode(std::string_view key) {
  const auto& map = Vocabulary();
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

size_t VocabularySize() { return Vocabulary().size(); }

}  // namespace detail
}  // namespace Halvex
