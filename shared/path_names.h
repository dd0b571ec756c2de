// Splitting "/"-separated paths of names (class names, rule paths).
#ifndef VORN_SHARED_PATH_NAMES_H
#define VORN_SHARED_PATH_NAMES_H

#include <string>
#include <vector>

namespace vorn {
// The names of path in order; runs of "/" count as one separator and leading
// or trailing "/" give no empty name.
std::vector<std::string> SplitPath(const std::string& path);
}  // namespace vorn

#endif
