// The key vocabulary: which value-type code each known constraint key has,
// and the number that stands for it.
#ifndef HALVEX_SRC_VOCABULARY_H
#define HALVEX_SRC_VOCABULARY_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Halvex {
namespace detail {

// The value-type code of a key the vocabulary lists; 0 for any other key.
int VocabularyCode(std::string_view key);
// How many distinct keys the vocabulary lists.
size_t VocabularySize();
// The number of a key the vocabulary lists: 1 + the position of its first
// entry in key_tables.def; 0 for any other key. Lookups by key number
// compare integers; this is the one place that compares the texts.
uint32_t VocabularyNumber(std::string_view key);
// One past the largest vocabulary number.
constexpr uint32_t kVocabularyEnd = 1
#define VORN_KEY_TABLE(table, size)
#define VORN_KEY(table, key, code) +1
#include "halvex/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
    ;
// The key of a vocabulary number; empty for any other number.
std::string_view VocabularyKey(uint32_t number);

}  // namespace detail
}  // namespace Halvex

#endif
