#include "keys.h"

#include <algorithm>

namespace vorn_tool {

namespace {

// The tables repeat keys (a key in several tables); that is removed below.
const char* const kTableKeys[] = {
#define VORN_KEY_TABLE(name, size)
#define VORN_KEY(table, key, code) key,
#include "../../electrical/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
};

std::vector<std::string> SortedUnique(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

const std::vector<std::string>& VocabularyKeys() {
  static const std::vector<std::string> keys =
      SortedUnique(std::vector<std::string>(std::begin(kTableKeys), std::end(kTableKeys)));
  return keys;
}

std::vector<std::string> KeysWith(const std::vector<std::string>& extra) {
  std::vector<std::string> keys = VocabularyKeys();
  keys.insert(keys.end(), extra.begin(), extra.end());
  return SortedUnique(std::move(keys));
}

}  // namespace vorn_tool
