// The discrete types of components: the "DSN_DISCRETES" classification of
// reference designators, parsed once per selection (groups
// "WORD=PREFIX,PREFIX;..." of a discrete type and its prefixes), and the
// words a part number may name.
#ifndef VORN_HOST_DISCRETES_H
#define VORN_HOST_DISCRETES_H

#include <string>
#include <vector>

namespace vorn {

// Discrete-type codes.
enum DiscreteType { kNoDiscretes = 0, kIc = 1, kResistor = 2, kCapacitor = 3, kInductor = 4, kConnector = 5, kDiode = 6 };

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
// The same for the unparsed "DSN_DISCRETES" text.
int ClassifyByPrefixes(const std::string& discretes, const std::string& name);
// The type a part number names ("CAPACITOR", "INDUCTOR" or "RESISTOR", in
// any case); 0 for any other text.
int PartNumberType(const std::string& partNumber);

}  // namespace vorn

#endif
