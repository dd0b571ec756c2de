// Matches the records of two configurations as both sides hand them over,
// in the same order (by kind, then by name), and tells what differs as it
// is found. Each side is read on a thread of its own; only a few batches
// of records are held between the readers and the matching.
#ifndef VORN_TOOLS_VORN_DIFF_COMPARE_H
#define VORN_TOOLS_VORN_DIFF_COMPARE_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "diff_stream.h"

namespace vorn_tool {

// One value that differs: a member, or a constraint by its key. A side
// without the value has null there (a constraint the object does not have).
struct ValueChange {
  std::string member;
  bool constraint = false;
  Json left;
  Json right;
};

enum class Side { kLeftOnly, kRightOnly, kBoth };

struct ObjectDiff {
  Kind kind = Kind::kDesign;
  std::string name;
  Side side = Side::kBoth;
  std::vector<ValueChange> changes;  // members in walk order, then constraints by key
};

// Hands one side's records, in batches, sorted by kind and name.
using RecordSource = std::function<void(const PackedOut&)>;

// Runs both sources at once and hands each difference to out as it is
// found, by kind and then by name. With keys, only the constraints of those
// keys are compared (and no members); an object on one side only is a
// difference all the same. Rethrows what a source throws, once both stopped.
void MatchSorted(const RecordSource& left, const RecordSource& right, const std::set<std::string>& keys,
                 const std::function<void(ObjectDiff&&)>& out);

// The values of two versions of one object that differ; with keys, only
// the constraints of those keys.
std::vector<ValueChange> Compare(const Json& left, const Json& right, const std::set<std::string>& keys = {});

}  // namespace vorn_tool

#endif
