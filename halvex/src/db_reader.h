// Reading a design database: the reader and the tables it fills, shared by
// db_read.cc (objects) and db_read_constraints.cc (constraint values).
//
// Every table has an integer id; records refer to each other by id through
// declared foreign keys, and a record's place in its parent's list is its seq.
// A store's order (which is also the load order of pins) is id order. The
// reader trusts nothing: every reference must land in the same configuration,
// every value must have its column's type and range, and a failure anywhere
// leaves the caller's model untouched.
#ifndef HALVEX_SRC_DB_READER_H
#define HALVEX_SRC_DB_READER_H

#include "db_sqlite.h"
#include "loader.h"
#include "message_text.h"
#include "model.h"
#include "untrusted_db.h"

namespace Halvex {
namespace detail {
namespace dbfile {

inline const char* const kCommon = "id, seq, name, idx, fail";

// A list element's seq is its position in the list, as the writer stores it,
// so each is put straight in its place. A list whose seqs are not its
// positions (gaps, repeats, far-off values) is gathered as (seq, record) and
// sorted once its table is read; rows come in id order, so a stable sort by
// seq orders repeats by id.
class Lists {
 public:
  void Add(RecList& list, int64_t seq, const ObjectRec* rec) {
    if (!gathered_.empty() && gathered_.count(&list) != 0) {
      items_.push_back({&list, seq, rec});
      return;
    }
    if (seq >= 0 && seq <= static_cast<int64_t>(list.size() * 2 + 16)) {
      const size_t pos = static_cast<size_t>(seq);
      if (pos >= list.size()) {
        if (pos > list.size()) holes_.insert(&list);
        list.resize(pos + 1, nullptr);
      }
      if (list[pos] == nullptr) {
        list[pos] = rec;
        return;
      }
    }
    Gather(list);
    items_.push_back({&list, seq, rec});
  }

  void Finish() {
    for (RecList* list : holes_)
      if (gathered_.count(list) == 0 && std::find(list->begin(), list->end(), nullptr) != list->end()) Gather(*list);
    holes_.clear();
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return std::tie(a.list, a.seq) < std::tie(b.list, b.seq); });
    for (const Item& i : items_) i.list->push_back(i.rec);
    std::vector<Item>().swap(items_);
    gathered_.clear();
  }

 private:
  // The elements placed so far go first: their rows came before.
  void Gather(RecList& list) {
    gathered_.insert(&list);
    for (size_t pos = 0; pos < list.size(); ++pos)
      if (list[pos] != nullptr) items_.push_back({&list, static_cast<int64_t>(pos), list[pos]});
    list.clear();
  }

  struct Item {
    RecList* list;
    int64_t seq;
    const ObjectRec* rec;
  };
  std::vector<Item> items_;
  std::unordered_set<RecList*> gathered_;
  std::unordered_set<RecList*> holes_;
};

// Records of one table of one configuration, by id. Ids of a configuration
// are dense, so they index an array; a stray id goes to a map.
struct AnyTable {
  std::vector<ObjectRec*> dense;
  int64_t base = 0;
  std::unordered_map<int64_t, ObjectRec*> sparse;
  size_t rows = 0;

  // Offsets from base are taken only for ids at or above it, as unsigned
  // numbers: no id can make them overflow.
  static uint64_t Offset(int64_t id, int64_t base) { return static_cast<uint64_t>(id) - static_cast<uint64_t>(base); }

  ObjectRec* Find(int64_t id) const {
    if (id >= base && Offset(id, base) < dense.size()) return dense[Offset(id, base)];
    const auto it = sparse.find(id);
    return it == sparse.end() ? nullptr : it->second;
  }
};

template <class R>
class Table : public AnyTable {
 public:
  explicit Table(const char* what) : what_(what) {}
  void Put(int64_t id, R* rec) {
    ++rows;
    if (dense.empty() && sparse.empty()) base = id;
    if (id >= base && Offset(id, base) == dense.size() && sparse.empty()) {
      dense.push_back(rec);
      return;
    }
    if (Find(id) != nullptr || !sparse.emplace(id, rec).second)
      Fail(std::string("duplicate ") + what_ + " id " + std::to_string(id));
  }
  R* Get(int64_t id, const char* from) const {
    ObjectRec* rec = Find(id);
    if (rec == nullptr)
      Fail(std::string(from) + " refers to " + what_ + " " + std::to_string(id) + ", which is not in its configuration");
    return static_cast<R*>(rec);
  }
  R* Opt(std::optional<int64_t> id, const char* from) const { return id ? Get(*id, from) : nullptr; }

 private:
  const char* what_;
};

// Constraints of one configuration, by id, the same way.
class ConstraintTable {
 public:
  void Put(int64_t id, ConstraintRec* rec) {
    ++rows;
    if (dense_.empty() && sparse_.empty()) base_ = id;
    if (id >= base_ && AnyTable::Offset(id, base_) == dense_.size() && sparse_.empty()) {
      dense_.push_back(rec);
      return;
    }
    if (Find(id) != nullptr || !sparse_.emplace(id, rec).second) Fail("duplicate constraint id " + std::to_string(id));
  }
  ConstraintRec* Find(int64_t id) const {
    if (id >= base_ && AnyTable::Offset(id, base_) < dense_.size()) return dense_[AnyTable::Offset(id, base_)];
    const auto it = sparse_.find(id);
    return it == sparse_.end() ? nullptr : it->second;
  }
  size_t rows = 0;

 private:
  std::vector<ConstraintRec*> dense_;
  int64_t base_ = 0;
  std::unordered_map<int64_t, ConstraintRec*> sparse_;
};


class Reader {
 public:
  explicit Reader(Db& db) : db_(db) {}

  void Read(Model& model);  // db_read.cc

 private:
  static int64_t Common(const Stmt& st, Kind kind, ObjectRec& rec) {
    const int64_t id = st.Id(0);
    rec.kind = kind;
    rec.hasName = st.OptText(2, rec.name);
    rec.index = static_cast<uint32_t>(st.Int(3, 0, std::numeric_limits<uint32_t>::max()));
    rec.fail = st.FailMask(4);
    return id;
  }
  static int64_t SeqOf(const Stmt& st) {
    return st.Int(1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  }

  // Rows of one table of the configuration, in store order.
  struct Query {
    Stmt st;
    Query(Db& db, const std::string& columns, const char* table, int64_t cfgId)
        : st(db, ("SELECT " + std::string(kCommon) + columns + " FROM " + table + " WHERE config_id = ? ORDER BY id").c_str(),
             table) {
      st.Bind(cfgId);
    }
  };

  template <class R, class Store>
  R& Load(Query& q, Store& store, Kind kind, Table<R>& table, int64_t& id, int64_t& seq) {
    R& rec = store.emplace_back();
    id = Common(q.st, kind, rec);
    seq = SeqOf(q.st);
    table.Put(id, &rec);
    owners_[static_cast<size_t>(kind)] = &table;
    return rec;
  }

  void ReadConfig(int64_t cfgId, ConfigRec& cfg);

  ObjectRec* Owner(int64_t kind, int64_t id) const {
    if (kind == static_cast<int64_t>(Kind::Design)) return id == designId_ ? design_ : nullptr;
    if (kind < 0 || kind >= static_cast<int64_t>(std::size(owners_)) || owners_[kind] == nullptr) return nullptr;
    return owners_[kind]->Find(id);
  }

  // Constraint rows come in rowid order, which is the writer's order: by
  // owner, then seq. Each owner's run is gathered and stored at its exact
  // size. A file whose rows are in another order is read again sorted
  // (db_read_constraints.cc).
  void ReadConstraints(int64_t cfgId);
  // False when ordered and a row comes out of order.
  bool ReadConstraintRows(const char* sql, int64_t cfgId, bool ordered, std::vector<ObjectRec*>& touched);
  bool ReadItems(const char* sql, int64_t cfgId, bool ordered, std::vector<ConstraintRec*>& filled);

  Db& db_;
  const AnyTable* owners_[static_cast<size_t>(Kind::Constraint) + 1] = {};
  ObjectRec* design_ = nullptr;
  int64_t designId_ = 0;
  ConstraintTable constraints_;
  size_t items_ = 0;
  std::map<std::string, size_t> seen_;  // rows accepted, by table
};


}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex

#endif
