// The design database: an SQLite file with one table per record kind.
//
// Every table has an integer id; records refer to each other by id through
// declared foreign keys, and a record's place in its parent's list is its seq.
// A store's order (which is also the load order of pins) is id order. The
// reader trusts nothing: every reference must land in the same configuration,
// every value must have its column's type and range, and a failure anywhere
// leaves the caller's model untouched.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "halvex/version.h"
#include "loader.h"
#include "message_text.h"
#include "model.h"
#include "untrusted_db.h"

namespace Halvex {
namespace detail {
namespace {

constexpr int64_t kSchemaVersion = kDatabaseSchemaVersion;

// Common columns first in every object table: id, seq, name, idx, fail.
const char* const kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE snapshot(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL);
CREATE TABLE snapshot_block(snapshot_id INTEGER NOT NULL REFERENCES snapshot(id), seq INTEGER NOT NULL,
  name TEXT NOT NULL);
CREATE TABLE config(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, snapshot_id INTEGER NOT NULL REFERENCES snapshot(id));
CREATE TABLE design(config_id INTEGER PRIMARY KEY REFERENCES config(id), name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL);
CREATE TABLE layer(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id), type INTEGER NOT NULL,
  number INTEGER NOT NULL, metallic INTEGER NOT NULL);
CREATE TABLE constraint_class(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  parent_id INTEGER REFERENCES constraint_class(id));
CREATE TABLE scheme(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id));
CREATE TABLE rule(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  scheme_id INTEGER NOT NULL REFERENCES scheme(id), parent_id INTEGER REFERENCES rule(id));
CREATE TABLE layer_rule(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  rule_id INTEGER NOT NULL REFERENCES rule(id), layer_id INTEGER REFERENCES layer(id),
  layer_index INTEGER NOT NULL);
CREATE TABLE noise_rule(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id));
CREATE TABLE const_var(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id), type INTEGER NOT NULL,
  value TEXT NOT NULL);
CREATE TABLE component(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id));
CREATE TABLE logical_comp(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  component_id INTEGER NOT NULL REFERENCES component(id), label TEXT);
CREATE TABLE attribute(logical_comp_id INTEGER NOT NULL REFERENCES logical_comp(id), seq INTEGER NOT NULL,
  name TEXT NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL);
CREATE TABLE logical_pin(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id));
CREATE TABLE electrical_net(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  class_id INTEGER REFERENCES constraint_class(id));
CREATE TABLE diff_pair(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  first_net INTEGER REFERENCES electrical_net(id), second_net INTEGER REFERENCES electrical_net(id));
CREATE TABLE physical_net(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id), type INTEGER NOT NULL,
  enet_id INTEGER REFERENCES electrical_net(id));
CREATE TABLE pin(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  component_id INTEGER REFERENCES component(id), kind INTEGER NOT NULL, type INTEGER NOT NULL,
  logical_pin_id INTEGER REFERENCES logical_pin(id), parent_id INTEGER REFERENCES pin(id),
  pnet_id INTEGER REFERENCES physical_net(id), pnet_seq INTEGER);
CREATE TABLE fromto(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  pnet_id INTEGER NOT NULL REFERENCES physical_net(id), from_pin INTEGER REFERENCES pin(id),
  to_pin INTEGER REFERENCES pin(id));
CREATE TABLE pin_pair(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT, idx INTEGER NOT NULL,
  fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  enet_id INTEGER NOT NULL REFERENCES electrical_net(id), type INTEGER NOT NULL,
  first_pin INTEGER REFERENCES pin(id), second_pin INTEGER REFERENCES pin(id));
CREATE TABLE constraint_value(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, key TEXT NOT NULL,
  idx INTEGER NOT NULL, fail TEXT NOT NULL, config_id INTEGER NOT NULL REFERENCES config(id),
  owner_kind INTEGER NOT NULL, owner_id INTEGER NOT NULL, code INTEGER NOT NULL, int_value INTEGER NOT NULL,
  double_value REAL NOT NULL, text_value TEXT NOT NULL, rendering TEXT);
CREATE TABLE constraint_item(constraint_id INTEGER NOT NULL REFERENCES constraint_value(id),
  list INTEGER NOT NULL, seq INTEGER NOT NULL, value NOT NULL);
)sql";

struct DbError {
  std::string message;
  int code = 0;  // SQLite's extended code where a call failed
};

[[noreturn]] void Fail(std::string message) { throw DbError{std::move(message)}; }

std::string FailNames(uint64_t mask) {
  std::string out;
  for (unsigned i = 0; i < static_cast<unsigned>(Op::Count); ++i) {
    if ((mask & OpBit(static_cast<Op>(i))) == 0) continue;
    if (!out.empty()) out += ' ';
    out += OpName(static_cast<Op>(i));
  }
  return out;
}

class Db {
 public:
  Db() = default;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }
  sqlite3** Out() { return &db_; }
  sqlite3* Get() const { return db_; }
  // SQLite's message may quote a name from the file: cut and escaped.
  std::string Message() const { return db_ != nullptr ? Shown(sqlite3_errmsg(db_), 240) : "out of memory"; }
  [[noreturn]] void FailCall() const {
    throw DbError{Message(), db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM};
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailCall();
  }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement; values are always bound, never spliced into SQL.
class Stmt {
 public:
  Stmt(const Db& db, const char* sql, const char* table = "") : db_(db), table_(table) {
    if (sqlite3_prepare_v2(db.Get(), sql, -1, &st_, nullptr) != SQLITE_OK) db.FailCall();
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(st_); }

  // Binding, for writing and for query parameters.
  Stmt& Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    next_ = 1;
    return *this;
  }
  Stmt& Bind(int64_t v) { return Check(sqlite3_bind_int64(st_, next_++, v)); }
  Stmt& Bind(double v) { return Check(sqlite3_bind_double(st_, next_++, v)); }
  Stmt& Bind(const std::string& v) {
    return Check(sqlite3_bind_text(st_, next_++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  Stmt& BindNull() { return Check(sqlite3_bind_null(st_, next_++)); }
  Stmt& BindOpt(bool has, const std::string& v) { return has ? Bind(v) : BindNull(); }
  Stmt& BindRef(std::optional<int64_t> id) { return id ? Bind(*id) : BindNull(); }
  void Run() {
    if (sqlite3_step(st_) != SQLITE_DONE) db_.FailCall();
    Reset();
  }

  // Reading: each getter checks the stored type and range.
  bool Step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.FailCall();
  }
  bool IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  int64_t Int(int col, int64_t lo = std::numeric_limits<int32_t>::min(),
              int64_t hi = std::numeric_limits<int32_t>::max()) const {
    if (sqlite3_column_type(st_, col) != SQLITE_INTEGER) Bad(col, "is not an integer");
    const int64_t v = sqlite3_column_int64(st_, col);
    if (v < lo || v > hi) Bad(col, "is out of range");
    return v;
  }
  // Ids and references to them: the writer numbers from 1; no id is
  // negative, so differences of ids cannot overflow.
  int64_t Id(int col) const { return Int(col, 0, std::numeric_limits<int64_t>::max()); }
  std::optional<int64_t> OptId(int col) const {
    if (IsNull(col)) return std::nullopt;
    return Id(col);
  }
  // Finite, as a description's numbers must be.
  double Real(int col) const {
    const int t = sqlite3_column_type(st_, col);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) Bad(col, "is not a number");
    const double v = sqlite3_column_double(st_, col);
    if (!std::isfinite(v)) Bad(col, "is out of range (not a finite number)");
    return v;
  }
  // Valid until the next step. A NUL would cut the text short at the
  // interfaces' zero-terminated strings, so none is accepted.
  std::string_view TextView(int col) const {
    if (sqlite3_column_type(st_, col) != SQLITE_TEXT) Bad(col, "is not text");
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    const std::string_view text(p != nullptr ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, col)));
    if (text.find('\0') != std::string_view::npos) Bad(col, "contains a NUL character");
    return text;
  }
  std::string Text(int col) const { return std::string(TextView(col)); }
  bool OptText(int col, std::string& out) const {
    if (IsNull(col)) return false;
    out = Text(col);
    return true;
  }
  uint64_t FailMask(int col) const {
    const std::string names = Text(col);
    uint64_t mask = 0;
    size_t start = 0;
    while (start < names.size()) {
      size_t end = names.find(' ', start);
      if (end == std::string::npos) end = names.size();
      Op op;
      if (!OpFromName(std::string_view(names).substr(start, end - start), op))
        Bad(col, "names an unknown operation");
      mask |= OpBit(op);
      start = end + 1;
    }
    return mask;
  }
  [[noreturn]] void Bad(int col, const char* what) const {
    Fail(std::string(table_) + "." + sqlite3_column_name(st_, col) + " " + what +
         (sqlite3_column_type(st_, 0) == SQLITE_INTEGER ? " (row id " + std::to_string(sqlite3_column_int64(st_, 0)) + ")"
                                                        : std::string()));
  }

 private:
  Stmt& Check(int rc) {
    if (rc != SQLITE_OK) db_.FailCall();
    return *this;
  }
  const Db& db_;
  const char* table_;
  sqlite3_stmt* st_ = nullptr;
  int next_ = 1;
};

// --- Writing -----------------------------------------------------------------

class Writer {
 public:
  explicit Writer(Db& db) : db_(db) {}

  void Write(const Model& model) {
    db_.Exec(kSchema);
    Stmt meta(db_, "INSERT INTO meta VALUES(?,?)");
    meta.Bind(std::string("schema_version")).Bind(kSchemaVersion).Run();
    meta.Bind(std::string("fail")).Bind(FailNames(model.fail)).Run();

    Stmt snap(db_, "INSERT INTO snapshot VALUES(?,?,?,?,?)");
    Stmt block(db_, "INSERT INTO snapshot_block VALUES(?,?,?)");
    Stmt config(db_, "INSERT INTO config VALUES(?,?,?,?,?,?)");
    int64_t snapId = 0, configId = 0;
    for (size_t s = 0; s < model.snapshots.size(); ++s) {
      const SnapshotRec& sr = *model.snapshots[s];
      Common(snap, ++snapId, static_cast<int64_t>(s), sr).Run();
      for (size_t b = 0; b < sr.blocks.size(); ++b)
        block.Bind(snapId).Bind(static_cast<int64_t>(b)).Bind(sr.blocks[b]).Run();
      for (size_t c = 0; c < sr.configs.size(); ++c) {
        Common(config, ++configId, static_cast<int64_t>(c), *sr.configs[c]).Bind(snapId).Run();
        WriteConfig(*sr.configs[c], configId);
      }
    }
  }

 private:
  Stmt& Common(Stmt& st, int64_t id, int64_t seq, const ObjectRec& rec) {
    return st.Bind(id).Bind(seq).BindOpt(rec.hasName, rec.name).Bind(static_cast<int64_t>(rec.index)).Bind(FailNames(rec.fail));
  }

  // Where each record stands in its parent's list.
  void Seqs(const RecList& list) {
    for (size_t i = 0; i < list.size(); ++i) seq_[list[i]] = static_cast<int64_t>(i);
  }
  int64_t Seq(const ObjectRec* rec) const {
    const auto it = seq_.find(rec);
    if (it == seq_.end()) Fail("a record is in no list of its configuration");
    return it->second;
  }
  int64_t Id(const ObjectRec* rec) const {
    const auto it = ids_.find(rec);
    if (it == ids_.end()) Fail("a record refers to a record outside its configuration");
    return it->second;
  }
  std::optional<int64_t> Ref(const ObjectRec* rec) const {
    if (rec == nullptr) return std::nullopt;
    return Id(rec);
  }
  template <class Store>
  void Number(const Store& store, int64_t& counter) {
    for (const auto& rec : store) ids_[&rec] = ++counter;
  }

  void WriteConfig(const ConfigRec& cfg, int64_t cfgId) {
    seq_.clear();
    const DesignRec& d = cfg.design;
    Seqs(d.layers);
    Seqs(d.classes);
    Seqs(d.schemes);
    Seqs(d.noiseRules);
    Seqs(d.constVars);
    Seqs(cfg.components);
    Seqs(cfg.pins);
    Seqs(cfg.pnets);
    Seqs(cfg.enets);
    Seqs(cfg.diffPairs);
    for (const ClassRec& c : cfg.classStore) Seqs(c.children);
    std::unordered_map<const ObjectRec*, const ObjectRec*> ruleScheme, ruleParent, layerRuleRule, logicalComp;
    for (const SchemeRec& s : cfg.schemeStore) {
      Seqs(s.rules);
      for (const ObjectRec* r : s.rules) ruleScheme[r] = &s;
    }
    // Rules are stored parents first, so a child's scheme is known by then.
    for (const RuleRec& r : cfg.ruleStore) {
      Seqs(r.children);
      Seqs(r.layerRules);
      for (const ObjectRec* c : r.children) {
        ruleParent[c] = &r;
        ruleScheme[c] = ruleScheme[&r];
      }
      for (const ObjectRec* lr : r.layerRules) layerRuleRule[lr] = &r;
    }
    for (const CompRec& c : cfg.compStore) {
      Seqs(c.logical);
      Seqs(c.pins);
      for (const ObjectRec* l : c.logical) logicalComp[l] = &c;
    }
    std::unordered_map<const ObjectRec*, int64_t> pnetSeq;
    for (const PNetRec& n : cfg.pnetStore) {
      Seqs(n.fromTos);
      for (size_t i = 0; i < n.pins.size(); ++i) pnetSeq[n.pins[i]] = static_cast<int64_t>(i);
    }
    for (const ENetRec& e : cfg.enetStore) Seqs(e.pinPairs);
    for (size_t i = 0; i < cfg.logicalPinStore.size(); ++i) seq_[&cfg.logicalPinStore[i]] = static_cast<int64_t>(i);

    Number(cfg.layerStore, layerId_);
    Number(cfg.classStore, classId_);
    Number(cfg.schemeStore, schemeId_);
    Number(cfg.ruleStore, ruleId_);
    Number(cfg.layerRuleStore, layerRuleId_);
    Number(cfg.noiseRuleStore, noiseRuleId_);
    Number(cfg.constVarStore, constVarId_);
    Number(cfg.compStore, compId_);
    Number(cfg.logicalCompStore, logicalCompId_);
    Number(cfg.logicalPinStore, logicalPinId_);
    Number(cfg.pinStore, pinId_);
    Number(cfg.pnetStore, pnetId_);
    Number(cfg.fromToStore, fromToId_);
    Number(cfg.enetStore, enetId_);
    Number(cfg.pinPairStore, pinPairId_);
    Number(cfg.diffPairStore, diffPairId_);

    Stmt design(db_, "INSERT INTO design VALUES(?,?,?,?)");
    design.Bind(cfgId).BindOpt(d.hasName, d.name).Bind(static_cast<int64_t>(d.index)).Bind(FailNames(d.fail)).Run();
    Constraints(cfgId, Kind::Design, cfgId, d);

    Stmt layer(db_, "INSERT INTO layer VALUES(?,?,?,?,?,?,?,?,?)");
    for (const LayerRec& r : cfg.layerStore)
      Row(layer, cfgId, r).Bind(int64_t{r.type}).Bind(int64_t{r.number}).Bind(int64_t{r.metallic}).Run();
    Stmt cls(db_, "INSERT INTO constraint_class VALUES(?,?,?,?,?,?,?)");
    for (const ClassRec& r : cfg.classStore) Row(cls, cfgId, r).BindRef(Ref(r.parent)).Run();
    Stmt scheme(db_, "INSERT INTO scheme VALUES(?,?,?,?,?,?)");
    for (const SchemeRec& r : cfg.schemeStore) Row(scheme, cfgId, r).Run();
    Stmt rule(db_, "INSERT INTO rule VALUES(?,?,?,?,?,?,?,?)");
    for (const RuleRec& r : cfg.ruleStore) {
      const ObjectRec* s = ruleScheme[&r];
      if (s == nullptr) Fail("a rule belongs to no scheme");
      Row(rule, cfgId, r).Bind(Id(s)).BindRef(Ref(ruleParent[&r])).Run();
    }
    Stmt layerRule(db_, "INSERT INTO layer_rule VALUES(?,?,?,?,?,?,?,?,?)");
    for (const LayerRuleRec& r : cfg.layerRuleStore)
      Row(layerRule, cfgId, r).Bind(Id(layerRuleRule[&r])).BindRef(Ref(r.layer)).Bind(int64_t{r.layerIndex}).Run();
    Stmt noise(db_, "INSERT INTO noise_rule VALUES(?,?,?,?,?,?)");
    for (const NoiseRuleRec& r : cfg.noiseRuleStore) Row(noise, cfgId, r).Run();
    Stmt var(db_, "INSERT INTO const_var VALUES(?,?,?,?,?,?,?,?)");
    for (const ConstVarRec& r : cfg.constVarStore) Row(var, cfgId, r).Bind(int64_t{r.type}).Bind(r.value).Run();
    Stmt comp(db_, "INSERT INTO component VALUES(?,?,?,?,?,?)");
    for (const CompRec& r : cfg.compStore) Row(comp, cfgId, r).Run();
    Stmt logical(db_, "INSERT INTO logical_comp VALUES(?,?,?,?,?,?,?,?)");
    Stmt attr(db_, "INSERT INTO attribute VALUES(?,?,?,?,?)");
    for (const LogicalCompRec& r : cfg.logicalCompStore) {
      Row(logical, cfgId, r).Bind(Id(logicalComp[&r])).BindOpt(r.hasLabel, r.label).Run();
      for (size_t i = 0; i < r.attributes.size(); ++i) {
        const AttributeRec& a = r.attributes[i];
        attr.Bind(Id(&r)).Bind(static_cast<int64_t>(i)).Bind(a.name).Bind(int64_t{a.type}).Bind(a.value).Run();
      }
    }
    Stmt logicalPin(db_, "INSERT INTO logical_pin VALUES(?,?,?,?,?,?)");
    for (const ObjectRec& r : cfg.logicalPinStore) Row(logicalPin, cfgId, r).Run();
    Stmt enet(db_, "INSERT INTO electrical_net VALUES(?,?,?,?,?,?,?)");
    for (const ENetRec& r : cfg.enetStore) Row(enet, cfgId, r).BindRef(Ref(r.cls)).Run();
    Stmt pair(db_, "INSERT INTO diff_pair VALUES(?,?,?,?,?,?,?,?)");
    for (const DiffPairRec& r : cfg.diffPairStore) Row(pair, cfgId, r).BindRef(Ref(r.first)).BindRef(Ref(r.second)).Run();
    Stmt pnet(db_, "INSERT INTO physical_net VALUES(?,?,?,?,?,?,?,?)");
    for (const PNetRec& r : cfg.pnetStore) Row(pnet, cfgId, r).Bind(int64_t{r.type}).BindRef(Ref(r.enet)).Run();
    Stmt pin(db_, "INSERT INTO pin VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const PinRec& r : cfg.pinStore) {
      Row(pin, cfgId, r).BindRef(Ref(r.component)).Bind(int64_t{r.filterKey}).Bind(int64_t{r.type});
      pin.BindRef(Ref(r.logical)).BindRef(Ref(r.parent)).BindRef(Ref(r.pnet));
      if (r.pnet != nullptr) {
        const auto it = pnetSeq.find(&r);
        if (it == pnetSeq.end()) Fail("a pin is not in the list of its physical net");
        pin.Bind(it->second);
      } else {
        pin.BindNull();
      }
      pin.Run();
    }
    Stmt fromTo(db_, "INSERT INTO fromto VALUES(?,?,?,?,?,?,?,?,?)");
    for (const FromToRec& r : cfg.fromToStore)
      Row(fromTo, cfgId, r).Bind(Id(r.pnet)).BindRef(Ref(r.from)).BindRef(Ref(r.to)).Run();
    Stmt pinPair(db_, "INSERT INTO pin_pair VALUES(?,?,?,?,?,?,?,?,?,?)");
    for (const PinPairRec& r : cfg.pinPairStore)
      Row(pinPair, cfgId, r).Bind(Id(r.enet)).Bind(int64_t{r.filterKey}).BindRef(Ref(r.first)).BindRef(Ref(r.second)).Run();

    const auto all = [&](const auto& store) {
      for (const auto& r : store) Constraints(cfgId, r.kind, Id(&r), r);
    };
    all(cfg.layerStore);
    all(cfg.classStore);
    all(cfg.schemeStore);
    all(cfg.ruleStore);
    all(cfg.layerRuleStore);
    all(cfg.noiseRuleStore);
    all(cfg.constVarStore);
    all(cfg.compStore);
    all(cfg.logicalCompStore);
    all(cfg.logicalPinStore);
    all(cfg.pinStore);
    all(cfg.pnetStore);
    all(cfg.fromToStore);
    all(cfg.enetStore);
    all(cfg.pinPairStore);
    all(cfg.diffPairStore);
  }

  Stmt& Row(Stmt& st, int64_t cfgId, const ObjectRec& rec) { return Common(st, Id(&rec), Seq(&rec), rec).Bind(cfgId); }

  void Constraints(int64_t cfgId, Kind kind, int64_t ownerId, const ObjectRec& owner) {
    if (owner.constraints.empty()) return;
    if (!constraint_) {
      constraint_ = std::make_unique<Stmt>(db_, "INSERT INTO constraint_value VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
      item_ = std::make_unique<Stmt>(db_, "INSERT INTO constraint_item VALUES(?,?,?,?)");
    }
    for (size_t i = 0; i < owner.constraints.size(); ++i) {
      const ConstraintRec& c = owner.constraints[i];
      const int64_t id = ++constraintId_;
      constraint_->Bind(id).Bind(static_cast<int64_t>(i)).Bind(std::string(c.Key())).Bind(static_cast<int64_t>(c.index));
      constraint_->Bind(FailNames(c.Fail())).Bind(cfgId).Bind(static_cast<int64_t>(kind)).Bind(ownerId);
      constraint_->Bind(int64_t{c.code}).Bind(int64_t{c.IntValue()}).Bind(c.DoubleValue()).Bind(std::string(c.Text()));
      constraint_->BindOpt(c.HasRendering(), std::string(c.Rendering())).Run();
      for (size_t n = 0; n < c.IntCount(); ++n)
        item_->Bind(id).Bind(int64_t{4}).Bind(static_cast<int64_t>(n)).Bind(int64_t{c.IntAt(n)}).Run();
      for (size_t n = 0; n < c.DoubleCount(); ++n)
        item_->Bind(id).Bind(int64_t{5}).Bind(static_cast<int64_t>(n)).Bind(c.DoubleAt(n)).Run();
    }
  }

  Db& db_;
  std::unordered_map<const ObjectRec*, int64_t> ids_;
  std::unordered_map<const ObjectRec*, int64_t> seq_;
  std::unique_ptr<Stmt> constraint_, item_;
  int64_t layerId_ = 0, classId_ = 0, schemeId_ = 0, ruleId_ = 0, layerRuleId_ = 0, noiseRuleId_ = 0,
          constVarId_ = 0, compId_ = 0, logicalCompId_ = 0, logicalPinId_ = 0, pinId_ = 0, pnetId_ = 0,
          fromToId_ = 0, enetId_ = 0, pinPairId_ = 0, diffPairId_ = 0, constraintId_ = 0;
};

// --- Reading -----------------------------------------------------------------

const char* const kCommon = "id, seq, name, idx, fail";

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

  void Read(Model& model) {
    db_.Exec("BEGIN");
    {
      std::string reason;
      int code = 0;
      if (!CheckSchema(db_.Get(), kSchema, reason, code)) throw DbError{reason, code};
    }
    {
      Stmt meta(db_, "SELECT value FROM meta WHERE key = ?", "meta");
      meta.Bind(std::string("schema_version"));
      if (!meta.Step()) Fail("no schema version");
      const int64_t version = meta.Int(0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
      if (version != kSchemaVersion) Fail("unsupported schema version " + std::to_string(version));
      meta.Reset().Bind(std::string("fail"));
      if (!meta.Step()) Fail("no fail row in meta");
      model.fail = meta.FailMask(0);
    }

    Stmt snaps(db_, "SELECT id, seq, name, idx, fail FROM snapshot ORDER BY seq, id", "snapshot");
    Stmt blocks(db_, "SELECT name FROM snapshot_block WHERE snapshot_id = ? ORDER BY seq, rowid", "snapshot_block");
    Stmt configs(db_, "SELECT id, seq, name, idx, fail FROM config WHERE snapshot_id = ? ORDER BY seq, id", "config");
    while (snaps.Step()) {
      auto snap = std::make_unique<SnapshotRec>();
      const int64_t snapId = Common(snaps, Kind::Snapshot, *snap);
      blocks.Reset().Bind(snapId);
      while (blocks.Step()) {
        snap->blocks.push_back(blocks.Text(0));
        ++seen_["snapshot_block"];
      }
      configs.Reset().Bind(snapId);
      std::vector<std::pair<int64_t, ConfigRec*>> read;
      while (configs.Step()) {
        auto cfg = std::make_unique<ConfigRec>();
        read.emplace_back(Common(configs, Kind::Config, *cfg), cfg.get());
        ++seen_["config"];
        snap->configs.push_back(std::move(cfg));
      }
      for (const auto& [id, cfg] : read) ReadConfig(id, *cfg);
      model.snapshotList.push_back(snap.get());
      model.snapshots.push_back(std::move(snap));
      ++seen_["snapshot"];
    }
    // Every row was reached through its owner, which checked the reference;
    // a row left over names an owner that does not exist.
    static const char* const kTables[] = {
        "snapshot", "snapshot_block", "config", "design", "layer", "constraint_class", "scheme", "rule",
        "layer_rule", "noise_rule", "const_var", "component", "logical_comp", "attribute", "logical_pin",
        "electrical_net", "diff_pair", "physical_net", "pin", "fromto", "pin_pair", "constraint_value",
        "constraint_item"};
    for (const char* table : kTables) {
      Stmt count(db_, (std::string("SELECT count(*) FROM ") + table).c_str(), table);
      if (!count.Step()) Fail(std::string("cannot count table ") + table);
      if (count.Int(0, 0, INT64_MAX) != static_cast<int64_t>(seen_[table]))
        Fail(std::string("broken reference in table ") + table + ": rows that belong to no owner");
    }
    db_.Exec("COMMIT");
  }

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

  void ReadConfig(int64_t cfgId, ConfigRec& cfg) {
    for (const AnyTable*& t : owners_) t = nullptr;
    design_ = nullptr;
    Lists lists;
    int64_t id = 0, seq = 0;
    DesignRec& d = cfg.design;
    {
      Stmt st(db_, "SELECT config_id, name, idx, fail FROM design WHERE config_id = ?", "design");
      st.Bind(cfgId);
      if (!st.Step()) Fail("configuration " + std::to_string(cfgId) + " has no design row");
      d.kind = Kind::Design;
      d.hasName = st.OptText(1, d.name);
      d.index = static_cast<uint32_t>(st.Int(2, 0, std::numeric_limits<uint32_t>::max()));
      d.fail = st.FailMask(3);
      design_ = &d;
      designId_ = cfgId;
      ++seen_["design"];
    }

    Table<LayerRec> layers("layer");
    Query layer(db_, ", type, number, metallic", "layer", cfgId);
    while (layer.st.Step()) {
      LayerRec& r = Load(layer, cfg.layerStore, Kind::Layer, layers, id, seq);
      r.type = static_cast<int32_t>(layer.st.Int(5));
      r.number = static_cast<int32_t>(layer.st.Int(6));
      r.metallic = static_cast<int32_t>(layer.st.Int(7));
      lists.Add(d.layers, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<ClassRec> classes("constraint class");
    std::vector<std::tuple<ClassRec*, std::optional<int64_t>, int64_t, int64_t>> classParents;
    Query cls(db_, ", parent_id", "constraint_class", cfgId);
    while (cls.st.Step()) {
      ClassRec& r = Load(cls, cfg.classStore, Kind::ConstraintClass, classes, id, seq);
      classParents.emplace_back(&r, cls.st.OptId(5), seq, id);
    }
    for (auto& [rec, parent, s, i] : classParents) {
      ClassRec* p = classes.Opt(parent, "a constraint class");
      rec->parent = p;
      lists.Add(p != nullptr ? p->children : d.classes, s, rec);
    }
    // Once all are linked; each walk stops after kMaxNesting levels.
    for (auto& [rec, parent, s, i] : classParents) {
      size_t levels = 0;
      for (const ClassRec* up = rec->parent; up != nullptr; up = up->parent) {
        if (up == rec) Fail("constraint classes form a cycle");
        if (++levels > kMaxNesting) Fail("constraint classes nested deeper than " + std::to_string(kMaxNesting) + " levels");
      }
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<SchemeRec> schemes("scheme");
    Query scheme(db_, "", "scheme", cfgId);
    while (scheme.st.Step()) {
      SchemeRec& r = Load(scheme, cfg.schemeStore, Kind::Scheme, schemes, id, seq);
      lists.Add(d.schemes, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<RuleRec> rules("rule");
    std::vector<std::tuple<RuleRec*, SchemeRec*, std::optional<int64_t>, int64_t, int64_t>> ruleParents;
    Query rule(db_, ", scheme_id, parent_id", "rule", cfgId);
    while (rule.st.Step()) {
      RuleRec& r = Load(rule, cfg.ruleStore, Kind::Rule, rules, id, seq);
      ruleParents.emplace_back(&r, schemes.Get(rule.st.Id(5), "a rule"), rule.st.OptId(6), seq, id);
    }
    std::unordered_map<const RuleRec*, const RuleRec*> ruleParent;
    for (auto& [rec, sch, parent, s, i] : ruleParents) {
      RuleRec* p = rules.Opt(parent, "a rule");
      ruleParent[rec] = p;
      lists.Add(p != nullptr ? p->children : sch->rules, s, rec);
    }
    for (const auto& [rec, parent] : ruleParent) {
      size_t levels = 0;
      for (const RuleRec* up = parent; up != nullptr; up = ruleParent.at(up)) {
        if (up == rec) Fail("rules form a cycle");
        if (++levels > kMaxNesting) Fail("rules nested deeper than " + std::to_string(kMaxNesting) + " levels");
      }
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<LayerRuleRec> layerRules("layer rule");
    Query layerRule(db_, ", rule_id, layer_id, layer_index", "layer_rule", cfgId);
    while (layerRule.st.Step()) {
      LayerRuleRec& r = Load(layerRule, cfg.layerRuleStore, Kind::LayerRule, layerRules, id, seq);
      RuleRec* owner = rules.Get(layerRule.st.Id(5), "a layer rule");
      r.layer = layers.Opt(layerRule.st.OptId(6), "a layer rule");
      r.layerIndex = static_cast<int32_t>(layerRule.st.Int(7));
      lists.Add(owner->layerRules, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<NoiseRuleRec> noiseRules("noise rule");
    Query noise(db_, "", "noise_rule", cfgId);
    while (noise.st.Step()) {
      NoiseRuleRec& r = Load(noise, cfg.noiseRuleStore, Kind::NoiseRule, noiseRules, id, seq);
      lists.Add(d.noiseRules, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<ConstVarRec> constVars("constant variable");
    Query var(db_, ", type, value", "const_var", cfgId);
    while (var.st.Step()) {
      ConstVarRec& r = Load(var, cfg.constVarStore, Kind::ConstVar, constVars, id, seq);
      r.type = static_cast<int32_t>(var.st.Int(5));
      r.value = var.st.Text(6);
      lists.Add(d.constVars, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<ENetRec> enets("electrical net");
    Query enet(db_, ", class_id", "electrical_net", cfgId);
    while (enet.st.Step()) {
      ENetRec& r = Load(enet, cfg.enetStore, Kind::ElectricalNet, enets, id, seq);
      r.cls = classes.Opt(enet.st.OptId(5), "an electrical net");
      lists.Add(cfg.enets, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<DiffPairRec> diffPairs("differential pair");
    Query pair(db_, ", first_net, second_net", "diff_pair", cfgId);
    while (pair.st.Step()) {
      DiffPairRec& r = Load(pair, cfg.diffPairStore, Kind::DiffPair, diffPairs, id, seq);
      ENetRec* first = enets.Opt(pair.st.OptId(5), "a differential pair");
      ENetRec* second = enets.Opt(pair.st.OptId(6), "a differential pair");
      for (ENetRec* e : {first, second}) {
        if (e == nullptr) continue;
        if (e->diffPair != nullptr) Fail("an electrical net is in two differential pairs");
        e->diffPair = &r;
      }
      r.first = first;
      r.second = second;
      lists.Add(cfg.diffPairs, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<CompRec> comps("component");
    Query comp(db_, "", "component", cfgId);
    while (comp.st.Step()) {
      CompRec& r = Load(comp, cfg.compStore, Kind::Component, comps, id, seq);
      lists.Add(cfg.components, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<LogicalCompRec> logicalComps("logical component");
    Query logical(db_, ", component_id, label", "logical_comp", cfgId);
    while (logical.st.Step()) {
      LogicalCompRec& r = Load(logical, cfg.logicalCompStore, Kind::LogicalComp, logicalComps, id, seq);
      CompRec* owner = comps.Get(logical.st.Id(5), "a logical component");
      r.hasLabel = logical.st.OptText(6, r.label);
      lists.Add(owner->logical, seq, &r);
    }
    {
      Stmt attr(db_,
                "SELECT a.logical_comp_id, a.name, a.type, a.value FROM attribute a JOIN logical_comp l "
                "ON l.id = a.logical_comp_id WHERE l.config_id = ? ORDER BY a.logical_comp_id, a.seq, a.rowid",
                "attribute");
      attr.Bind(cfgId);
      while (attr.Step()) {
        LogicalCompRec* owner = logicalComps.Get(attr.Id(0), "an attribute");
        AttributeRec a;
        a.name = attr.Text(1);
        a.type = static_cast<int32_t>(attr.Int(2));
        a.value = attr.Text(3);
        owner->attributes.push_back(std::move(a));
        ++seen_["attribute"];
      }
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<ObjectRec> logicalPins("logical pin");
    Query logicalPin(db_, "", "logical_pin", cfgId);
    while (logicalPin.st.Step()) Load(logicalPin, cfg.logicalPinStore, Kind::LogicalPin, logicalPins, id, seq);

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<PNetRec> pnets("physical net");
    Query pnet(db_, ", type, enet_id", "physical_net", cfgId);
    while (pnet.st.Step()) {
      PNetRec& r = Load(pnet, cfg.pnetStore, Kind::PhysicalNet, pnets, id, seq);
      r.type = static_cast<int32_t>(pnet.st.Int(5));
      ENetRec* e = enets.Opt(pnet.st.OptId(6), "a physical net");
      r.enet = e;
      lists.Add(cfg.pnets, seq, &r);
    }

    lists.Finish();
    // A net's physical nets come in the configuration's order.
    for (const ObjectRec* n : cfg.pnets) {
      const PNetRec& net = *static_cast<const PNetRec*>(n);
      if (net.enet != nullptr) const_cast<ENetRec*>(net.enet)->pnets.push_back(&net);
    }
    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<PinRec> pins("pin");
    std::vector<std::pair<PinRec*, std::optional<int64_t>>> pinParents;
    Query pin(db_, ", component_id, kind, type, logical_pin_id, parent_id, pnet_id, pnet_seq", "pin", cfgId);
    while (pin.st.Step()) {
      PinRec& r = Load(pin, cfg.pinStore, Kind::Pin, pins, id, seq);
      CompRec* owner = comps.Opt(pin.st.OptId(5), "a pin");
      r.component = owner;
      r.filterKey = static_cast<int32_t>(pin.st.Int(6));
      r.type = static_cast<int32_t>(pin.st.Int(7));
      r.logical = logicalPins.Opt(pin.st.OptId(8), "a pin");
      pinParents.emplace_back(&r, pin.st.OptId(9));
      PNetRec* net = pnets.Opt(pin.st.OptId(10), "a pin");
      r.pnet = net;
      if (net != nullptr) {
        if (pin.st.IsNull(11)) pin.st.Bad(11, "is missing for a pin in a physical net");
        lists.Add(net->pins, pin.st.Int(11, INT64_MIN, INT64_MAX), &r);
      }
      lists.Add(owner != nullptr ? owner->pins : cfg.pins, seq, &r);
    }
    // Children follow store order, the order pins were loaded in.
    for (size_t i = 0; i < pinParents.size(); ++i) {
      auto& [rec, parent] = pinParents[i];
      PinRec* p = pins.Opt(parent, "a pin");
      rec->parent = p;
      if (p != nullptr) p->children.push_back(rec);
    }
    for (auto& [rec, parent] : pinParents) {
      size_t levels = 0;
      for (const PinRec* up = rec->parent; up != nullptr; up = up->parent) {
        if (up == rec) Fail("pin parents form a cycle");
        if (++levels > kMaxNesting) Fail("pin parents nested deeper than " + std::to_string(kMaxNesting) + " levels");
      }
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<FromToRec> fromTos("from-to");
    Query fromTo(db_, ", pnet_id, from_pin, to_pin", "fromto", cfgId);
    while (fromTo.st.Step()) {
      FromToRec& r = Load(fromTo, cfg.fromToStore, Kind::FromTo, fromTos, id, seq);
      PNetRec* net = pnets.Get(fromTo.st.Id(5), "a from-to");
      r.pnet = net;
      r.from = pins.Opt(fromTo.st.OptId(6), "a from-to");
      r.to = pins.Opt(fromTo.st.OptId(7), "a from-to");
      lists.Add(net->fromTos, seq, &r);
    }

    lists.Finish();  // one table at a time: the gathered rows stay few
    Table<PinPairRec> pinPairs("pin pair");
    Query pinPair(db_, ", enet_id, type, first_pin, second_pin", "pin_pair", cfgId);
    while (pinPair.st.Step()) {
      PinPairRec& r = Load(pinPair, cfg.pinPairStore, Kind::PinPair, pinPairs, id, seq);
      ENetRec* net = enets.Get(pinPair.st.Id(5), "a pin pair");
      r.enet = net;
      r.filterKey = static_cast<int32_t>(pinPair.st.Int(6));
      r.first = pins.Opt(pinPair.st.OptId(7), "a pin pair");
      r.second = pins.Opt(pinPair.st.OptId(8), "a pin pair");
      lists.Add(net->pinPairs, seq, &r);
    }

    lists.Finish();
    const std::pair<const char*, const AnyTable*> counted[] = {
        {"layer", &layers}, {"constraint_class", &classes}, {"scheme", &schemes}, {"rule", &rules},
        {"layer_rule", &layerRules}, {"noise_rule", &noiseRules}, {"const_var", &constVars},
        {"electrical_net", &enets}, {"diff_pair", &diffPairs}, {"component", &comps},
        {"logical_comp", &logicalComps}, {"logical_pin", &logicalPins}, {"physical_net", &pnets},
        {"pin", &pins}, {"fromto", &fromTos}, {"pin_pair", &pinPairs}};
    for (const auto& [name, table] : counted) seen_[name] += table->rows;
    ReadConstraints(cfgId);
  }

  ObjectRec* Owner(int64_t kind, int64_t id) const {
    if (kind == static_cast<int64_t>(Kind::Design)) return id == designId_ ? design_ : nullptr;
    if (kind < 0 || kind >= static_cast<int64_t>(std::size(owners_)) || owners_[kind] == nullptr) return nullptr;
    return owners_[kind]->Find(id);
  }

  // Constraint rows come in rowid order, which is the writer's order: by
  // owner, then seq. Each owner's run is gathered and stored at its exact
  // size. A file whose rows are in another order is read again sorted.
  void ReadConstraints(int64_t cfgId) {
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

  // False when ordered and a row comes out of order.
  bool ReadConstraintRows(const char* sql, int64_t cfgId, bool ordered, std::vector<ObjectRec*>& touched) {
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

  bool ReadItems(const char* sql, int64_t cfgId, bool ordered, std::vector<ConstraintRec*>& filled) {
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

  Db& db_;
  const AnyTable* owners_[static_cast<size_t>(Kind::Constraint) + 1] = {};
  ObjectRec* design_ = nullptr;
  int64_t designId_ = 0;
  ConstraintTable constraints_;
  size_t items_ = 0;
  std::map<std::string, size_t> seen_;  // rows accepted, by table
};

}  // namespace

bool ReadDatabase(const std::string& path, Model& model, std::string& error) {
  WorkBudget budget;  // outlives the connection that counts it down
  Db db;
  std::string reason;
  if (!OpenUntrusted(path, db.Out(), budget, reason)) {
    error = path + ": " + reason;
    return false;
  }
  Model built;
  try {
    Reader(db).Read(built);
  } catch (const DbError& e) {
    const std::string why = UntrustedFailure(e.code, budget);
    error = path + ": " + (why.empty() ? "not a valid design database: " + e.message : why);
    return false;
  } catch (const std::exception& e) {
    error = path + ": cannot read the database: " + e.what();
    return false;
  }
  model = std::move(built);
  return true;
}

bool WriteDatabase(const Model& model, const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || ec) {
    error = path + ": already exists";
    return false;
  }
  bool ok = false;
  {
    Db db;
    if (sqlite3_open_v2(path.c_str(), db.Out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      error = path + ": cannot create the database: " + db.Message();
    } else {
      try {
        db.Exec("BEGIN");
        Writer(db).Write(model);
        db.Exec("COMMIT");
        ok = true;
      } catch (const DbError& e) {
        error = path + ": cannot write the database: " + e.message;
      } catch (const std::exception& e) {
        error = path + ": cannot write the database: " + e.what();
      }
    }
  }
  // A half-written file must not pass for a database.
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace detail
}  // namespace Halvex
