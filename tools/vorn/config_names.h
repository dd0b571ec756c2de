// The configuration names of a design's snapshots, read straight from its
// file. No interface lists them, and opening the design a second time only to
// learn a few names would double the time and memory of every command.
#ifndef VORN_TOOLS_VORN_CONFIG_NAMES_H
#define VORN_TOOLS_VORN_CONFIG_NAMES_H

#include <string>
#include <vector>

namespace vorn_tool {

// One entry per snapshot in the design's order: the configuration names in
// theirs. path is what the design was opened with (a database or description
// file, or a directory holding design.db or design.json). False with error
// set when the file cannot be read as either.
bool ReadConfigNames(const std::string& path, std::vector<std::vector<std::string>>& configs, std::string& error);

}  // namespace vorn_tool

#endif
