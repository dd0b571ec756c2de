#include "diff_compare.h"

#include <algorithm>
#include <utility>

namespace vorn_tool {

namespace {

std::string KeyOf(const Record& record) { return std::string(1, static_cast<char>(record.kind)) + record.name; }

const Json kNoConstraints = Json::object();

const Json& ConstraintsOf(const Json& values) {
  auto it = values.find("constraints");
  return it != values.end() && it->is_object() ? *it : kNoConstraints;
}

void CompareConstraints(const Json& left, const Json& right, std::vector<ValueChange>& out) {
  // Both are sorted by key (the walk lists them so), so one merge.
  auto l = left.begin();
  auto r = right.begin();
  while (l != left.end() || r != right.end()) {
    if (r == right.end() || (l != left.end() && l.key() < r.key())) {
      out.push_back({l.key(), true, *l, nullptr});
      ++l;
    } else if (l == left.end() || r.key() < l.key()) {
      out.push_back({r.key(), true, nullptr, *r});
      ++r;
    } else {
      if (*l != *r) out.push_back({l.key(), true, *l, *r});
      ++l;
      ++r;
    }
  }
}

}  // namespace

std::vector<ValueChange> Compare(const Json& left, const Json& right) {
  std::vector<ValueChange> out;
  for (auto it = left.begin(); it != left.end(); ++it) {
    if (it.key() == "constraints") continue;
    auto other = right.find(it.key());
    const Json& theirs = other != right.end() ? *other : Json();
    if (*it != theirs) out.push_back({it.key(), false, *it, theirs});
  }
  for (auto it = right.begin(); it != right.end(); ++it) {
    if (it.key() != "constraints" && !left.contains(it.key())) out.push_back({it.key(), false, nullptr, *it});
  }
  CompareConstraints(ConstraintsOf(left), ConstraintsOf(right), out);
  return out;
}

void Differ::Pack(Packed& side, Record&& record) { side[KeyOf(record)] = Json::to_msgpack(record.values); }

std::vector<ObjectDiff> Differ::Finish() {
  std::vector<ObjectDiff> diffs;
  const auto kindOf = [](const std::string& key) { return static_cast<Kind>(key[0]); };
  for (auto& [key, packed] : right_) {
    auto it = left_.find(key);
    if (it == left_.end()) {
      diffs.push_back({kindOf(key), key.substr(1), Side::kRightOnly, {}});
      continue;
    }
    // Equal values pack to equal bytes: both sides come from the same walk.
    if (it->second != packed) {
      std::vector<ValueChange> changes = Compare(Json::from_msgpack(it->second), Json::from_msgpack(packed));
      if (!changes.empty()) diffs.push_back({kindOf(key), key.substr(1), Side::kBoth, std::move(changes)});
    }
    left_.erase(it);
  }
  for (auto& [key, packed] : left_) diffs.push_back({kindOf(key), key.substr(1), Side::kLeftOnly, {}});
  left_.clear();
  right_.clear();
  std::sort(diffs.begin(), diffs.end(), [](const ObjectDiff& a, const ObjectDiff& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.name < b.name;
  });
  return diffs;
}

}  // namespace vorn_tool
