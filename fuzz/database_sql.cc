// The database reader on databases changed through SQL rather than bytes:
// schema objects added or swapped for views, triggers and virtual tables,
// rows deleted, copied and renumbered, values of every type and range put in
// any column. The reader must refuse or read each file whole, and write
// nothing; what it accepts is walked through the public interfaces.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "loader.h"

namespace {

// Every table has rows, and every kind of reference is used.
const char* const kDesign = R"json({"halvex": 1, "fail": ["GetLabel"], "snapshots": [{"name": "S", "blocks": ["TOP"],
 "configs": [{"name": "C",
  "design": {"constraints": {"W": 1.5, "DSN_DISCRETES": "RESISTOR=R"}, "layers": [{"name": "L1", "constraints": {"H": 3}}],
             "constraint_classes": [{"name": "A", "children": [{"name": "B"}]}],
             "schemes": [{"name": "M", "rules": [{"name": "R", "layer_rules": [{"layer": "L1"}], "children": [{"name": "R2"}]}]}],
             "noise_rules": [{"name": "NR"}], "const_vars": [{"name": "V", "value": "3.3"}]},
  "components": [{"name": "R1", "logical": [{"label": "R1", "attributes": {"P": "x"}}],
                  "constraints": {"D": [0.5, 1.5], "L": [1, 2], "T": "4.7K", "O": {"type": 6, "value": "o"}},
                  "pins": [{"name": "1", "logical": "A"}, {"name": "2", "parent": "R1.1"}]}],
  "pins": [{"name": "TP1", "kind": 1}],
  "enets": [{"name": "E1", "class": "A/B", "pin_pairs": [{"first": "R1.1", "second": "R1.2"}]}, {"name": "E2"}],
  "pnets": [{"name": "N1", "enet": "E1", "pins": ["R1.1", "R1.2"], "fromtos": [{"from": "R1.1", "to": "R1.2"}]}],
  "diff_pairs": [{"name": "DP", "first": "E1", "second": "E2"}]}, {"name": "C2"}]}]})json";

// Schema changes a hostile file may bring; %s is a table of the form.
const char* const kSchemaChanges[] = {
    "DROP TABLE %s; CREATE VIEW %s AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r",
    "DROP TABLE %s; CREATE VIEW %s AS SELECT * FROM meta",
    "CREATE TRIGGER t_%s AFTER DELETE ON %s BEGIN SELECT 1; END",
    "CREATE INDEX i_%s ON %s(abs(rowid))",
    "CREATE VIEW v_%s AS SELECT * FROM %s",
    "ALTER TABLE %s ADD COLUMN extra",
    "ALTER TABLE %s ADD COLUMN g AS (rowid * 2)",
    "DROP TABLE %s",
    "CREATE TABLE x_%s AS SELECT * FROM %s",
    "CREATE VIRTUAL TABLE vt_%s USING fts4(a)",
    "ALTER TABLE %s RENAME TO renamed",
};

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int64_t Int64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | Next();
    return static_cast<int64_t>(v);
  }
  std::string Text(size_t n) {
    std::string s;
    while (n-- > 0 && !Done()) s += static_cast<char>(Next());
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Table {
  std::string name;
  std::vector<std::string> columns;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The base database and its tables, made once per process.
struct Base {
  std::string bytes;
  std::vector<Table> tables;
  Base() {
    Halvex::DesignModel model;
    std::string error;
    const std::string path = fuzz::ScratchFile(".base.db", nullptr, 0);
    std::remove(path.c_str());
    if (!Halvex::detail::LoadDescription(kDesign, "fuzz.json", model, error) ||
        !Halvex::detail::WriteDatabase(*model.Flat(), path, error))
      std::abort();
    bytes = ReadAll(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT m.name, p.name FROM sqlite_schema m, pragma_table_info(m.name) p "
                       "WHERE m.type = 'table' ORDER BY m.rowid, p.cid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (tables.empty() || tables.back().name != table) tables.push_back({table, {}});
      tables.back().columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::remove(path.c_str());
    if (tables.empty()) std::abort();
  }
};

// A value of any type, the ranges' edges most often.
void BindValue(sqlite3_stmt* st, int index, Bytes& in) {
  static const int64_t kInts[] = {0, 1, -1, 2, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                  int64_t{INT32_MIN} - 1, int64_t{UINT32_MAX} + 1, int64_t{1} << 53, 6, 7};
  static const double kDoubles[] = {HUGE_VAL, -HUGE_VAL, -0.0, 1e308, 5e-324, 0.5, 3.3};
  switch (in.Next() % 8) {
    case 0: sqlite3_bind_null(st, index); break;
    case 1: sqlite3_bind_int64(st, index, static_cast<int8_t>(in.Next())); break;
    case 2: sqlite3_bind_int64(st, index, kInts[in.Next() % std::size(kInts)]); break;
    case 3: sqlite3_bind_int64(st, index, in.Int64()); break;
    case 4: sqlite3_bind_double(st, index, kDoubles[in.Next() % std::size(kDoubles)]); break;
    case 5: {
      const std::string t = in.Text(in.Next() % 16);  // may hold NUL bytes
      sqlite3_bind_text(st, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case 6: {
      const std::string b = in.Text(in.Next() % 8);
      sqlite3_bind_blob(st, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      static const char* const kTexts[] = {"", "IsValid", "GetName GetIndex", "Bogus", "3.3", "1e999", "?"};
      sqlite3_bind_text(st, index, kTexts[in.Next() % std::size(kTexts)], -1, SQLITE_STATIC);
      break;
    }
  }
}

// Runs sql with a row offset and, where it has a second parameter, a value.
void Run(sqlite3* db, const std::string& sql, Bytes& in, bool withValue) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
  if (withValue) BindValue(st, 1, in);
  sqlite3_bind_int(st, withValue ? 2 : 1, in.Next() % 8);
  sqlite3_step(st);
  sqlite3_finalize(st);
}

void Mutate(sqlite3* db, const Base& base, Bytes& in) {
  for (int op = 0; op < 24 && !in.Done(); ++op) {
    const uint8_t what = in.Next();
    const Table& t = base.tables[in.Next() % base.tables.size()];
    const std::string& column = t.columns[in.Next() % t.columns.size()];
    const std::string row = "(SELECT rowid FROM " + t.name + " ORDER BY rowid LIMIT 1 OFFSET ?)";
    switch (what % 7) {
      case 0: Run(db, "UPDATE " + t.name + " SET \"" + column + "\" = ? WHERE rowid = " + row, in, true); break;
      case 1: Run(db, "UPDATE " + t.name + " SET \"" + column + "\" = ? WHERE rowid >= ?", in, true); break;
      case 2: Run(db, "DELETE FROM " + t.name + " WHERE rowid = " + row, in, false); break;
      case 3: Run(db, "INSERT OR IGNORE INTO " + t.name + " SELECT * FROM " + t.name + " WHERE rowid = " + row, in, false); break;
      case 4: Run(db, "UPDATE OR IGNORE " + t.name + " SET rowid = ? WHERE rowid = " + row, in, true); break;
      case 5: {
        char sql[512];
        std::snprintf(sql, sizeof sql, kSchemaChanges[in.Next() % std::size(kSchemaChanges)], t.name.c_str(),
                      t.name.c_str());
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        break;
      }
      default: sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Base base;
  const std::string path = fuzz::ScratchFile(".sql.db", reinterpret_cast<const uint8_t*>(base.bytes.data()),
                                             base.bytes.size());
  {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    // A change may read a view made endless by an earlier one: the changes
    // themselves are bounded, only the reader is under test.
    sqlite3_progress_handler(db, 100000, [](void*) { return 1; }, nullptr);
    Bytes in(data, size);
    Mutate(db, base, in);
    sqlite3_close(db);  // the last connection folds a WAL log in and removes it
  }
  const std::string before = ReadAll(path);
  Halvex::DesignModel model;
  std::string error;
  const bool ok = Halvex::detail::ReadDatabase(path, model, error);
  // Reading writes nothing, beside the file or in it.
  if (ReadAll(path) != before) std::abort();
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (Exists(path + suffix)) std::abort();
  if (!ok) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  fuzz::WalkThroughApi(path, fuzz::ConfigsOf(model));
  return 0;
}
