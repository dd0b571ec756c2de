// Reading a design database into the builder: the reader and the tables of
// row ids it keeps, shared by db_read.cc (objects) and db_read_constraints.cc
// (constraint values).
//
// Every table has an integer id; records refer to each other by id through
// declared foreign keys, and a record's place in its parent's list is its
// seq. Rows come in id order. The reader trusts nothing: every reference
// must land in the same configuration, every value must have its column's
// type and range, and a failure anywhere leaves the caller's model untouched.
#ifndef HALVEX_SRC_DB_READER_H
#define HALVEX_SRC_DB_READER_H

#include "db_sqlite.h"
#include "halvex/builder.h"
#include "loader.h"
#include "message_text.h"
#include "untrusted_db.h"

namespace Halvex {
namespace detail {
namespace dbfile {

inline const char* const kCommon = "id, seq, name, idx, fail";

// The builder's handles of one table of one configuration, by row id. Ids of
// a configuration are dense, so they index an array; a stray id goes to a map.
struct AnyTable {
  std::vector<uint32_t> dense;
  int64_t base = 0;
  std::unordered_map<int64_t, uint32_t> sparse;
  size_t rows = 0;

  // Offsets from base are taken only for ids at or above it, as unsigned
  // numbers: no id can make them overflow.
  static uint64_t Offset(int64_t id, int64_t base) { return static_cast<uint64_t>(id) - static_cast<uint64_t>(base); }

  uint32_t Find(int64_t id) const {
    if (id >= base && Offset(id, base) < dense.size()) return dense[Offset(id, base)];
    const auto it = sparse.find(id);
    return it == sparse.end() ? kNoIndex : it->second;
  }
};

// While a table's ids run on from its first one by one, as the writer
// numbers them, and its handles do the same, a row's handle is its id's
// offset from the first: nothing is stored. The first id out of step puts
// every row so far in the array.
class Table : public AnyTable {
 public:
  explicit Table(const char* what) : what_(what) {}
  void Put(int64_t id, uint32_t handle) {
    if (rows == 0) {
      base = id;
      first_ = handle;
    }
    if (inStep_ && id >= base && Offset(id, base) == rows && handle - first_ == rows) {
      ++rows;
      return;
    }
    if (inStep_) {
      inStep_ = false;
      dense.reserve(rows + 1);
      for (size_t i = 0; i < rows; ++i) dense.push_back(first_ + static_cast<uint32_t>(i));
    }
    ++rows;
    if (id >= base && Offset(id, base) == dense.size() && sparse.empty()) {
      dense.push_back(handle);
      return;
    }
    if (Find(id) != kNoIndex || !sparse.emplace(id, handle).second)
      Fail(std::string("duplicate ") + what_ + " id " + std::to_string(id));
  }
  uint32_t Find(int64_t id) const {
    if (inStep_) return id >= base && Offset(id, base) < rows ? first_ + static_cast<uint32_t>(Offset(id, base)) : kNoIndex;
    return AnyTable::Find(id);
  }
  // The handle of the first row; kNoIndex when there is none.
  uint32_t First() const { return rows == 0 ? kNoIndex : inStep_ ? first_ : dense.empty() ? Find(base) : dense.front(); }
  uint32_t Get(int64_t id, const char* from) const {
    const uint32_t h = Find(id);
    if (h == kNoIndex)
      Fail(std::string(from) + " refers to " + what_ + " " + std::to_string(id) + ", which is not in its configuration");
    return h;
  }
  // Ref::None for a NULL reference.
  Ref Opt(std::optional<int64_t> id, const char* from) const { return id ? Ref::Handle(Get(*id, from)) : Ref::None(); }

 private:
  const char* what_;
  bool inStep_ = true;
  uint32_t first_ = 0;
};

class Reader {
 public:
  Reader(Db& db, DesignBuilder& b) : db_(db), b_(b) {}

  void Read();  // db_read.cc

 private:
  // The common columns of a row; the head's name lies in the statement's
  // row, valid until its next step.
  static int64_t Common(const Stmt& st, ObjectHead& head) {
    const int64_t id = st.Id(0);
    head.hasName = !st.IsNull(2);
    head.name = head.hasName ? st.TextView(2) : std::string_view();
    head.index = static_cast<uint32_t>(st.Int(3, 0, std::numeric_limits<uint32_t>::max()));
    head.fail = st.FailMask(4);
    return id;
  }
  static int64_t SeqOf(const Stmt& st) {
    return st.Int(1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  }

  // Rows of one table of the configuration, in id order.
  struct Query {
    Stmt st;
    Query(Db& db, const std::string& columns, const char* table, int64_t cfgId)
        : st(db, ("SELECT " + std::string(kCommon) + columns + " FROM " + table + " WHERE config_id = ? ORDER BY id").c_str(),
             table) {
      st.Bind(cfgId);
    }
  };
  // The row's id, seq and head; the table learns the handle add gives.
  template <class F>
  uint32_t Load(Query& q, Table& table, Kind kind, int64_t& seq, F add) {
    ObjectHead head;
    const int64_t id = Common(q.st, head);
    seq = SeqOf(q.st);
    const uint32_t h = add(head);
    table.Put(id, h);
    owners_[static_cast<size_t>(kind)] = &table;
    return h;
  }

  void ReadConfig(int64_t cfgId);

  uint32_t Owner(int64_t kind, int64_t id) const {
    if (kind == static_cast<int64_t>(Kind::Design)) return id == designId_ ? design_ : kNoIndex;
    if (kind < 0 || kind >= static_cast<int64_t>(std::size(owners_)) || owners_[kind] == nullptr) return kNoIndex;
    return owners_[kind]->Find(id);
  }

  // Constraint rows come in id order, which is the writer's order: by owner,
  // then seq. A file whose rows are in another order is read again sorted
  // (db_read_constraints.cc).
  void ReadConstraints(int64_t cfgId);
  // False when ordered and a row comes out of order.
  bool ReadConstraintRows(const char* sql, int64_t cfgId, bool ordered);
  void ReadItems(int64_t cfgId);

  // A list value of a constraint, as constraint_item holds it.
  struct Item {
    int64_t constraint;
    int64_t seq;
    bool isInt;
    int32_t i;
    double d;
  };

  Db& db_;
  DesignBuilder& b_;
  const Table* owners_[static_cast<size_t>(Kind::Constraint) + 1] = {};
  uint32_t design_ = kNoIndex;
  int64_t designId_ = 0;
  std::vector<Item> items_;  // of the configuration, by constraint and seq
  size_t itemsMatched_ = 0;
  std::map<std::string, size_t> seen_;  // rows accepted, by table
};

}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex

#endif
