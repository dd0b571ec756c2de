// The "DSN_DISCRETES" classification of reference designators, parsed once:
// groups "WORD=PREFIX,PREFIX;..." of a discrete type and its prefixes.
#ifndef VORN_PHYSICAL_DISCRETES_H
#define VORN_PHYSICAL_DISCRETES_H

#include <string>
#include <vector>

namespace vorn {

struct DiscretePrefixes {
  struct Group {
    int code = 0;  // never 0: groups of words outside the list decide nothing
    std::vector<std::string> prefixes;
  };
  std::vector<Group> groups;
};

DiscretePrefixes ParseDiscretes(const std::string& text);
// The type of the longest prefix that begins name, each group decided by its
// first prefix that does; kIc when none does.
int ClassifyByPrefixes(const DiscretePrefixes& discretes, const std::string& name);

}  // namespace vorn

#endif
