// One side of a diff read in the order the differ matches it: kind by kind
// in the dump's order, each kind's objects sorted by name. Only the names of
// one kind and where each object is are held while that kind is read; the
// objects are read again in name order, a chunk at a time.
#ifndef VORN_TOOLS_VORN_DIFF_STREAM_H
#define VORN_TOOLS_VORN_DIFF_STREAM_H

#include <array>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "diff_records.h"
#include "value_sink.h"

namespace vorn_tool {

// The kinds a diff reads; all of them unless narrowed.
using KindSet = std::array<bool, kKindCount>;
KindSet AllKinds();

// A record with its values packed (MessagePack): equal values pack to equal
// bytes, as both sides come from the same walk.
struct PackedRecord {
  Kind kind = Kind::kDesign;
  std::string name;
  std::vector<uint8_t> values;
};
using PackedOut = std::function<void(std::vector<PackedRecord>&&)>;

// Hands the records of the kinds asked for to out, in batches, by kind in
// the dump's order and by name (bytewise) within each kind: the names and
// values diff_records.h tells, " #2" and all, of the dump's walk. Of
// two records that end up with one name, the one met later is kept.
// Throws what the walk throws, and when an object met in the first pass is
// not there in the second.
void ReadSorted(iGetVORNDataAPI& api, const KindSet& kinds, const PackedOut& out);

}  // namespace vorn_tool

#endif
