// The design database file: its schema, and the SQLite connection and
// statement wrappers its reader and writer share. Values are always bound,
// never spliced into SQL; every getter checks the stored type and range.
#ifndef HALVEX_SRC_DB_SQLITE_H
#define HALVEX_SRC_DB_SQLITE_H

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
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "halvex/version.h"
#include "message_text.h"
#include "ops.h"

namespace Halvex {
namespace detail {
namespace dbfile {

inline constexpr int64_t kSchemaVersion = kDatabaseSchemaVersion;

// Common columns first in every object table: id, seq, name, idx, fail.
inline const char* const kSchema = R"sql(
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

[[noreturn]] inline void Fail(std::string message) { throw DbError{std::move(message)}; }

inline std::string FailNames(uint64_t mask) {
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
  // Text that outlives the statement's next step, bound without a copy. An
  // empty view may have no storage: SQLite would take a null pointer for NULL.
  Stmt& BindKept(std::string_view v) {
    return Check(sqlite3_bind_text(st_, next_++, v.data() != nullptr ? v.data() : "", static_cast<int>(v.size()),
                                   SQLITE_STATIC));
  }
  Stmt& BindNull() { return Check(sqlite3_bind_null(st_, next_++)); }
  Stmt& BindOpt(bool has, const std::string& v) { return has ? Bind(v) : BindNull(); }
  Stmt& BindKeptOpt(bool has, std::string_view v) { return has ? BindKept(v) : BindNull(); }
  Stmt& BindRef(std::optional<int64_t> id) { return id ? Bind(*id) : BindNull(); }
  // Inserts one row. Every row binds every parameter, so the bindings are
  // overwritten rather than cleared; a row that binds fewer is refused,
  // since it would silently repeat the previous row's values.
  void Run() {
    if (next_ - 1 != sqlite3_bind_parameter_count(st_)) Fail("a row binds fewer values than its statement takes");
    if (sqlite3_step(st_) != SQLITE_DONE) db_.FailCall();
    sqlite3_reset(st_);
    next_ = 1;
  }

  // Reading: each getter checks the stored type and range.
  bool Step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.FailCall();
  }
  // One column call per value: the connection has no mutex of its own, so
  // the value it hands out is read directly.
  sqlite3_value* Column(int col) const { return sqlite3_column_value(st_, col); }
  bool IsNull(int col) const { return sqlite3_value_type(Column(col)) == SQLITE_NULL; }
  int64_t Int(int col, int64_t lo = std::numeric_limits<int32_t>::min(),
              int64_t hi = std::numeric_limits<int32_t>::max()) const {
    sqlite3_value* value = Column(col);
    if (sqlite3_value_type(value) != SQLITE_INTEGER) Bad(col, "is not an integer");
    const int64_t v = sqlite3_value_int64(value);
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
    sqlite3_value* value = Column(col);
    const int t = sqlite3_value_type(value);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) Bad(col, "is not a number");
    const double v = sqlite3_value_double(value);
    if (!std::isfinite(v)) Bad(col, "is out of range (not a finite number)");
    return v;
  }
  // Valid until the next step. A NUL would cut the text short at the
  // interfaces' zero-terminated strings, so none is accepted.
  std::string_view TextView(int col) const {
    sqlite3_value* value = Column(col);
    if (sqlite3_value_type(value) != SQLITE_TEXT) Bad(col, "is not text");
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string_view text(p != nullptr ? p : "", static_cast<size_t>(sqlite3_value_bytes(value)));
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
    const std::string_view names = TextView(col);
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


}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex

#endif
