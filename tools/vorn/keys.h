// The constraint keys the command asks every object for. The interfaces find
// a constraint only by its key and cannot list an object's keys, so a dump
// asks for each key of the vocabulary, plus any the user names.
#ifndef VORN_TOOLS_VORN_KEYS_H
#define VORN_TOOLS_VORN_KEYS_H

#include <string>
#include <vector>

namespace vorn_tool {

// Every key of the vocabulary once, sorted, so output order does not depend
// on how the tables are arranged.
const std::vector<std::string>& VocabularyKeys();

// The vocabulary with extra keys merged in, sorted and without repeats.
std::vector<std::string> KeysWith(const std::vector<std::string>& extra);

}  // namespace vorn_tool

#endif
