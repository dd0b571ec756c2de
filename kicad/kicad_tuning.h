// Tuning patterns (KiCad 8 and later: (generated (type tuning_pattern) ...)):
// the length or skew target a net or a differential pair was tuned to.
#ifndef VORN_KICAD_TUNING_H
#define VORN_KICAD_TUNING_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kicad_sexpr.h"
#include "kicad_values.h"

namespace Halvex {
namespace detail {
namespace kicad {

struct TuningPattern {
  std::string net;   // the net it tunes (last_netname); for a pair, one of its nets
  std::string mode;  // single, diff_pair, diff_pair_skew
  std::optional<int64_t> lengthMin, length, lengthMax, skewMin, skew, skewMax;  // nm
  bool timeDomain = false;  // targets are delays, which are not read
  size_t offset = 0;
};

// Reads a (generated ...) list; false (and nothing read) when it is no tuning pattern.
bool ReadTuningPattern(const Node& node, const Reader& reader, TuningPattern& pattern);

struct TuningTargets {
  std::map<std::string, KeyValues> nets;   // by net name
  std::map<std::string, KeyValues> pairs;  // by the name of either net of the pair
  struct Problem {
    size_t offset = 0;
    std::string text;
  };
  std::vector<Problem> problems;
};

// What the patterns give: a single net's length, a pair's length and skew.
// isNet tells whether a name is a net of the board, inPair whether that net
// is one of a differential pair. The first pattern of a net or pair counts.
TuningTargets Targets(const std::vector<TuningPattern>& patterns, const std::function<bool(const std::string&)>& isNet,
                      const std::function<bool(const std::string&)>& inPair);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
