// Reading the constraint values of a configuration into the builder.
#include <algorithm>

#include "db_reader.h"

namespace Halvex {
namespace detail {
namespace dbfile {

void Reader::ReadConstraints(int64_t cfgId) {
  ReadItems(cfgId);
  const char* const kColumns =
      "SELECT id, seq, key, idx, fail, owner_kind, owner_id, code, int_value, double_value, text_value, rendering "
      "FROM constraint_value WHERE config_id = ?";
  if (!ReadConstraintRows((std::string(kColumns) + " ORDER BY id").c_str(), cfgId, true)) {
    b_.ForgetConstraints();
    ReadConstraintRows((std::string(kColumns) + " ORDER BY owner_kind, owner_id, seq, id").c_str(), cfgId, false);
  }
  if (itemsMatched_ != items_.size()) Fail("constraint_item.constraint_id names no constraint");
  seen_["constraint_item"] += items_.size();
  std::vector<Item>().swap(items_);
}

// A constraint keeps only the list its code names, as a description's does;
// its items are in the order of their seq, then of their rows.
void Reader::ReadItems(int64_t cfgId) {
  Stmt items(db_,
             "SELECT i.constraint_id, i.list, i.value, i.seq FROM constraint_item i JOIN constraint_value c "
             "ON c.id = i.constraint_id WHERE c.config_id = ? ORDER BY i.rowid",
             "constraint_item");
  items.Bind(cfgId);
  items_.clear();
  while (items.Step()) {
    Item it{items.Id(0), items.Int(3, INT64_MIN, INT64_MAX), false, 0, 0.0};
    it.isInt = items.Int(1, 4, 5) == 4;
    if (it.isInt)
      it.i = static_cast<int32_t>(items.Int(2));
    else
      it.d = items.Real(2);
    items_.push_back(it);
  }
  const auto before = [](const Item& a, const Item& b) {
    return a.constraint < b.constraint || (a.constraint == b.constraint && a.seq < b.seq);
  };
  if (!std::is_sorted(items_.begin(), items_.end(), before)) std::stable_sort(items_.begin(), items_.end(), before);
}

bool Reader::ReadConstraintRows(const char* sql, int64_t cfgId, bool ordered) {
  Stmt st(db_, sql, "constraint_value");
  st.Bind(cfgId);
  size_t rows = 0;
  itemsMatched_ = 0;
  uint32_t owner = kNoIndex;
  int64_t lastKind = 0, lastOwner = 0, lastSeq = 0;
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  while (st.Step()) {
    const int64_t id = st.Id(0);
    const int64_t seq = st.Int(1, INT64_MIN, INT64_MAX);
    const int64_t kind = st.Int(5), ownerId = st.Id(6);
    if (owner == kNoIndex || kind != lastKind || ownerId != lastOwner) {
      if (ordered && owner != kNoIndex && std::tie(kind, ownerId) < std::tie(lastKind, lastOwner)) return false;
      owner = Owner(kind, ownerId);
      if (owner == kNoIndex) st.Bad(6, "names no object of its configuration");
      lastKind = kind;
      lastOwner = ownerId;
    } else if (ordered && seq < lastSeq) {
      return false;
    }
    lastSeq = seq;
    ConstraintValue v;
    const std::string_view key = st.TextView(2);
    const uint32_t index = static_cast<uint32_t>(st.Int(3, 0, std::numeric_limits<uint32_t>::max()));
    const uint64_t fail = st.FailMask(4);
    v.code = static_cast<uint8_t>(st.Int(7, 0, 6));
    // Every column is checked, though only the code's own is kept.
    const int32_t intValue = static_cast<int32_t>(st.Int(8));
    const double doubleValue = st.Real(9);
    const std::string_view text = st.TextView(10);
    if (v.code == 1) v.intValue = intValue;
    if (v.code == 2) v.doubleValue = doubleValue;
    if (v.code == 3) v.text = text;
    v.rendered = !st.IsNull(11);
    if (v.rendered) v.rendering = st.TextView(11);
    const auto first = std::lower_bound(items_.begin(), items_.end(), id,
                                        [](const Item& it, int64_t c) { return it.constraint < c; });
    auto last = first;
    while (last != items_.end() && last->constraint == id) ++last;
    itemsMatched_ += static_cast<size_t>(last - first);
    ints.clear();
    doubles.clear();
    for (auto it = first; it != last; ++it) {
      if (it->isInt)
        ints.push_back(it->i);
      else
        doubles.push_back(it->d);
    }
    if (v.code == 4) {
      v.ints = ints.data();
      v.intCount = ints.size();
    }
    if (v.code == 5) {
      v.doubles = doubles.data();
      v.doubleCount = doubles.size();
    }
    b_.ConstraintOf(static_cast<ObjectKind>(kind), owner, key, index, fail, v);
    ++rows;
  }
  seen_["constraint_value"] += rows;
  return true;
}

}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex
