// Matches the records of two configurations and keeps what differs. The
// left side is held packed (one MessagePack string per record) while the
// right side streams past it, so only one side and the differences are in
// memory at a time.
#ifndef VORN_TOOLS_VORN_DIFF_COMPARE_H
#define VORN_TOOLS_VORN_DIFF_COMPARE_H

#include <string>
#include <unordered_map>
#include <vector>

#include "diff_records.h"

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

class Differ {
 public:
  void Left(Record&& record);
  void Right(Record&& record);
  // Every difference, by kind (the dump's order) and then by name. The
  // differ is empty afterwards.
  std::vector<ObjectDiff> Finish();

 private:
  std::unordered_map<std::string, std::vector<uint8_t>> left_;  // kind and name -> packed values
  std::vector<ObjectDiff> diffs_;
};

// The values of two versions of one object that differ.
std::vector<ValueChange> Compare(const Json& left, const Json& right);

}  // namespace vorn_tool

#endif
