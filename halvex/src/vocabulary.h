// The key vocabulary: which value-type code each known constraint key has.
#ifndef HALVEX_SRC_VOCABULARY_H
#define HALVEX_SRC_VOCABULARY_H

#include <cstddef>
#include <string_view>

namespace Halvex {
namespace detail {

// The value-type code of a key the vocabulary lists; 0 for any other key.
int VocabularyCode(std::string_view key);
// How many distinct keys the vocabulary lists.
size_t VocabularySize();

}  // namespace detail
}  // namespace Halvex

#endif
