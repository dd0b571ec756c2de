// Matches the records of two configurations and keeps what differs. Each
// side is held packed (one MessagePack string per record, not the walk's
// tree), and only the records that differ are unpacked again.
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
  // The two sides may be filled from two threads at once, one thread each.
  void Left(Record&& record) { Pack(left_, std::move(record)); }
  void Right(Record&& record) { Pack(right_, std::move(record)); }
  // Every difference, by kind (the dump's order) and then by name. The
  // differ is empty afterwards.
  std::vector<ObjectDiff> Finish();

 private:
  using Packed = std::unordered_map<std::string, std::vector<uint8_t>>;  // kind and name -> packed values
  static void Pack(Packed& side, Record&& record);
  Packed left_;
  Packed right_;
};

// The values of two versions of one object that differ.
std::vector<ValueChange> Compare(const Json& left, const Json& right);

}  // namespace vorn_tool

#endif
