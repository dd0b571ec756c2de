// Reading the constraint values of a configuration.
#include "db_reader.h"

namespace Halvex {
namespace detail {
namespace dbfile {

void Reader::ReadConstraints(int64_t cfgId) {
  const char* const kColumns =
      "SELECT id, seq, key, idx, fail, owner_kind, owner_id, code, int_value, double_value, text_value, rendering "
      "FROM constraint_value WHERE config_id = ?";
  std::vector<ObjectRec*> touched;
  if (!ReadConstraintRows((std::string(kColumns) + " ORDER BY id").c_str(), cfgId, true, touched)) {
    for (ObjectRec* owner : touched) owner->constraints.clear();
    touched.clear();
    ReadConstraintRows((std::string(kColumns) + " ORDER BY owner_kind, owner_id, seq, id").c_str(), cfgId, false,
                       touched);
  }
  const char* const kItems =
      "SELECT i.constraint_id, i.list, i.value, i.seq FROM constraint_item i JOIN constraint_value c "
      "ON c.id = i.constraint_id WHERE c.config_id = ?";
  std::vector<ConstraintRec*> filled;
  if (!ReadItems((std::string(kItems) + " ORDER BY i.rowid").c_str(), cfgId, true, filled)) {
    for (ConstraintRec* c : filled) {
      const uint8_t code = c->code;
      if (code == 4) c->SetInts({});
      if (code == 5) c->SetDoubles({});
      c->code = code;
    }
    filled.clear();
    ReadItems((std::string(kItems) + " ORDER BY i.constraint_id, i.seq, i.rowid").c_str(), cfgId, false, filled);
  }
  seen_["constraint_item"] += items_;
  items_ = 0;
  constraints_ = ConstraintTable();
}

bool Reader::ReadConstraintRows(const char* sql, int64_t cfgId, bool ordered, std::vector<ObjectRec*>& touched) {
  Stmt st(db_, sql, "constraint_value");
  st.Bind(cfgId);
  constraints_ = ConstraintTable();
  std::vector<ConstraintRec> run;
  std::vector<int64_t> runIds;
  ObjectRec* current = nullptr;
  int64_t lastKind = 0, lastOwner = 0, lastSeq = 0;
  const auto flush = [&] {
    if (current == nullptr) return;
    if (!current->constraints.empty()) Fail("the constraints of an object are not stored together");
    current->constraints.assign(std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    for (size_t i = 0; i < runIds.size(); ++i) constraints_.Put(runIds[i], &current->constraints[i]);
    touched.push_back(current);
    run.clear();
    runIds.clear();
  };
  while (st.Step()) {
    const int64_t id = st.Id(0);
    const int64_t seq = st.Int(1, INT64_MIN, INT64_MAX);
    const int64_t kind = st.Int(5), ownerId = st.Id(6);
    if (current == nullptr || kind != lastKind || ownerId != lastOwner) {
      if (ordered && current != nullptr && std::tie(kind, ownerId) < std::tie(lastKind, lastOwner)) return false;
      ObjectRec* owner = Owner(kind, ownerId);
      if (owner == nullptr) st.Bad(6, "names no object of its configuration");
      flush();
      current = owner;
      lastKind = kind;
      lastOwner = ownerId;
    } else if (ordered && seq < lastSeq) {
      return false;
    }
    lastSeq = seq;
    ConstraintRec& c = run.emplace_back();
    c.SetKey(st.TextView(2));
    c.index = static_cast<uint32_t>(st.Int(3, 0, std::numeric_limits<uint32_t>::max()));
    const uint64_t fail = st.FailMask(4);
    const int code = static_cast<int>(st.Int(7, 0, 6));
    // Every column is checked, though only the code's own is kept.
    const int32_t intValue = static_cast<int32_t>(st.Int(8));
    const double doubleValue = st.Real(9);
    const std::string_view text = st.TextView(10);
    if (code == 1) c.SetInt(intValue);
    if (code == 2) c.SetDouble(doubleValue);
    if (code == 3) c.SetText(text);
    if (!st.IsNull(11)) c.SetRendering(st.TextView(11));
    c.code = static_cast<uint8_t>(code);
    if (fail != 0) c.SetFail(fail);
    runIds.push_back(id);
  }
  flush();
  seen_["constraint_value"] += constraints_.rows;
  return true;
}

bool Reader::ReadItems(const char* sql, int64_t cfgId, bool ordered, std::vector<ConstraintRec*>& filled) {
  Stmt items(db_, sql, "constraint_item");
  items.Bind(cfgId);
  items_ = 0;
  int64_t lastId = 0, lastSeq = 0;
  ConstraintRec* c = nullptr;
  // A constraint keeps only the list its code names, as a description's does.
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  const auto flush = [&] {
    if (c == nullptr) return;
    const std::string rendering(c->Rendering());
    const bool rendered = c->HasRendering();
    const uint8_t code = c->code;
    if (code == 4) c->SetInts(ints);
    if (code == 5) c->SetDoubles(doubles);
    if (rendered && (code == 4 || code == 5)) c->SetRendering(rendering);
    c->code = code;
    ints.clear();
    doubles.clear();
  };
  while (items.Step()) {
    const int64_t id = items.Id(0);
    const int64_t seq = items.Int(3, INT64_MIN, INT64_MAX);
    if (c == nullptr || id != lastId) {
      if (ordered && c != nullptr && id < lastId) return false;
      flush();
      c = constraints_.Find(id);
      if (c == nullptr) items.Bad(0, "names no constraint");
      filled.push_back(c);
      lastId = id;
    } else if (ordered && seq < lastSeq) {
      return false;
    }
    lastSeq = seq;
    ++items_;
    if (items.Int(1, 4, 5) == 4)
      ints.push_back(static_cast<int32_t>(items.Int(2)));
    else
      doubles.push_back(items.Real(2));
  }
  flush();
  return true;
}

}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex
