// Files made to hurt the reader: databases that are valid SQLite but not what
// the writer makes (built here from SQL), databases left locked or half
// written, and descriptions with NUL bytes, huge values or huge objects.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvex/halvex.h"
#include "halvex_temp_dir.h"
#include "flat_access.h"
#include "loader.h"
#include "untrusted_db.h"

namespace Halvex {
namespace detail {
namespace {

namespace fs = std::filesystem;

struct TempDir : halvex_test::TempDir {
  TempDir() : halvex_test::TempDir("halvex_hostile_") {}
};

// Every table of the form has a row, and a double list has an item.
const char* const kBase = R"json({"halvex": 1, "snapshots": [{"name": "S", "blocks": ["TOP"], "configs": [{"name": "C",
  "design": {"constraints": {"W": 1.5}, "layers": [{"name": "L1"}],
             "constraint_classes": [{"name": "A", "children": [{"name": "B"}]}],
             "schemes": [{"name": "M", "rules": [{"name": "R", "layer_rules": [{"layer": "L1"}]}]}],
             "noise_rules": [{"name": "NR"}], "const_vars": [{"name": "V", "value": "3.3"}]},
  "components": [{"name": "U1", "logical": [{"label": "U1", "attributes": {"P": "x"}}],
                  "constraints": {"D": [0.5, 1.5], "T": "text"},
                  "pins": [{"name": "1", "logical": "A"}, {"name": "2"}]}],
  "pins": [{"name": "TP1"}],
  "enets": [{"name": "E1", "class": "A/B", "pin_pairs": [{"first": "U1.1", "second": "U1.2"}]}, {"name": "E2"}],
  "pnets": [{"name": "N1", "enet": "E1", "pins": ["U1.1", "U1.2"], "fromtos": [{"from": "U1.1", "to": "U1.2"}]}],
  "diff_pairs": [{"name": "DP", "first": "E1", "second": "E2"}]}]}]})json";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A connection for the test's own writes, held open as long as it lives.
class Writer {
 public:
  explicit Writer(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path; }
  ~Writer() { sqlite3_close(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void Sql(const std::string& sql) {
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << sql << ": " << (msg ? msg : "");
    sqlite3_free(msg);
  }

 private:
  sqlite3* db_ = nullptr;
};

// The base design written as a database at path.
void WriteBase(const std::string& path) {
  DesignModel m;
  std::string error;
  ASSERT_TRUE(LoadDescription(kBase, "base.json", m, error)) << error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), path, error)) << error;
}

// Every file of dir with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// Opens path as a host does, lists what it holds and closes it.
std::string OpenAndClose(const std::string& path) {
  HalvexPI db;
  ProjectData request;
  request.DatabasePath = path.c_str();
  if (!db.OpenHalvex(request)) return db.LastError();
  ContainerT<ISnapshot> snap;
  std::string seen = "opened";
  if (db.GetSnapshotByName(snap, "S")) seen += " S";
  db.CloseHalvex();
  return seen;
}

struct HostileCase {
  const char* name;
  std::string sql;
  const char* message;
};

// Each file is refused before any row is read, or at the row at fault, with
// one line. The views would hang the open or fill memory if they were read.
TEST(HalvexHostileDatabase, RefusedWithOneLineNamingTheFault) {
  const HostileCase cases[] = {
      {"endless recursive view for meta",
       "DROP TABLE meta; CREATE VIEW meta(key, value) AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
       "SELECT 'k' || n, n FROM r",
       "\"meta\" is a view, not a table"},
      {"view of ten million pins",
       "DROP TABLE pin; CREATE VIEW pin AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 10000000) "
       "SELECT n AS id, 0 AS seq, 'p' AS name, 0 AS idx, '' AS fail, 1 AS config_id, NULL AS component_id, 0 AS kind, "
       "0 AS type, NULL AS logical_pin_id, NULL AS parent_id, NULL AS pnet_id, NULL AS pnet_seq FROM r",
       "\"pin\" is a view, not a table"},
      {"extra view", "CREATE VIEW v AS SELECT 1", "unexpected view \"v\""},
      {"trigger", "CREATE TRIGGER t AFTER DELETE ON meta BEGIN SELECT 1; END", "unexpected trigger \"t\""},
      // Written straight into the schema: not every SQLite build has the module.
      {"virtual table",
       "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema VALUES('table', 'vt', 'vt', 0, "
       "'CREATE VIRTUAL TABLE vt USING fts4(a)')",
       "unexpected virtual table \"vt\""},
      {"expression index", "CREATE INDEX ix ON pin(abs(kind))", "unexpected index \"ix\""},
      {"extra table", "CREATE TABLE extra(x)", "unexpected table \"extra\""},
      {"extra table with a long name", "CREATE TABLE " + std::string(5000, 'n') + "(x)",
       "nnnnnnnn...(5000 bytes)\" (a design"},
      {"extra column", "ALTER TABLE pin ADD COLUMN extra", "table pin is not defined as in a design database"},
      {"generated column", "ALTER TABLE layer ADD COLUMN g AS (number * 2)", "table layer is not defined"},
      {"missing table", "DROP TABLE fromto", "no such table: fromto"},
      {"INT64_MIN pin id", "UPDATE pin SET id = -9223372036854775808 WHERE name = '2'", "pin.id is out of range"},
      {"INT64_MIN first snapshot id", "UPDATE snapshot SET id = -9223372036854775808", "snapshot.id is out of range"},
      {"INT64_MIN reference", "UPDATE pin SET parent_id = -9223372036854775808 WHERE name = 'TP1'",
       "pin.parent_id is out of range"},
      {"INT64_MIN constraint id", "UPDATE constraint_value SET id = -9223372036854775808 WHERE key = 'T'",
       "constraint_value.id is out of range"},
      {"INT64_MIN owner id", "UPDATE constraint_value SET owner_id = -9223372036854775808 WHERE key = 'T'",
       "constraint_value.owner_id is out of range"},
      {"INT64_MAX after a small id", "UPDATE pin SET id = 9223372036854775807 WHERE name = '2'",
       "refers to pin 2, which is not in its configuration"},
      {"NUL in a component name", "UPDATE component SET name = 'U' || char(0) || '1'",
       "component.name contains a NUL character"},
      {"NUL in a snapshot name", "UPDATE snapshot SET name = 'S' || char(0) || 'x'", "snapshot.name contains a NUL"},
      {"NUL in a constraint text", "UPDATE constraint_value SET text_value = 'a' || char(0) || 'b' WHERE key = 'T'",
       "constraint_value.text_value contains a NUL"},
      {"NUL in a constraint key", "UPDATE constraint_value SET key = 'T' || char(0) WHERE key = 'T'",
       "constraint_value.key contains a NUL"},
      {"NUL in a block name", "UPDATE snapshot_block SET name = char(0)", "snapshot_block.name contains a NUL"},
      {"NUL in an attribute", "UPDATE attribute SET value = char(120, 0)", "attribute.value contains a NUL"},
      {"infinite double", "UPDATE constraint_value SET double_value = 9e999 WHERE key = 'W'",
       "constraint_value.double_value is out of range"},
      {"negative infinity in a list", "UPDATE constraint_item SET value = -9e999 WHERE list = 5",
       "constraint_item.value is out of range"},
  };
  TempDir dir;
  WriteBase(dir / "good.db");
  const std::string good = ReadBytes(dir / "good.db");
  {
    DesignModel m;
    std::string error;
    ASSERT_TRUE(ReadDatabase(dir / "good.db", m, error)) << error;
  }
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "bad.db";
    fs::remove(path);
    WriteBytes(path, good);
    Writer(path).Sql(c.sql);
    DesignModel back;
    std::string error;
    EXPECT_FALSE(ReadDatabase(path, back, error));
    EXPECT_EQ(error.rfind(path + ": not a valid design database: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\n  got: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_LT(error.size(), 400u);
    EXPECT_FALSE(back.Built());
  }
}

// What the connection allows: plain reading within a budget of work that
// grows with the file's size.
TEST(HalvexHostileDatabase, TheConnectionOnlyReadsAndWithinItsBudget) {
  TempDir dir;
  WriteBase(dir / "good.db");
  const struct {
    const char* name;
    const char* sql;
    const char* message;
  } cases[] = {
      {"a join far beyond the file's size",
       "SELECT count(*) FROM sqlite_schema a, sqlite_schema b, sqlite_schema c, sqlite_schema d, sqlite_schema e",
       "takes more work than a database of"},
      {"writing", "DELETE FROM meta", "not authorized"},
      {"a schema change", "CREATE TABLE x(a)", "not authorized"},
      {"attaching", "ATTACH ':memory:' AS other", "not authorized"},
      {"other functions", "SELECT printf('%.*c', 100000000, 'x')", "not authorized"},
      {"pragmas", "PRAGMA writable_schema = ON", "not authorized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkBudget budget;
    sqlite3* db = nullptr;
    std::string reason;
    ASSERT_TRUE(OpenUntrusted(dir / "good.db", &db, budget, reason)) << reason;
    const int rc = sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
    EXPECT_NE(rc, SQLITE_OK);
    const std::string why = UntrustedFailure(sqlite3_extended_errcode(db), budget);
    const std::string said = why.empty() ? sqlite3_errmsg(db) : why;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    sqlite3_close(db);
  }
}

// Opening, reading and closing leave the directory as it was, in WAL mode
// too; a log holding changes is refused with how to fold it in. SQLite reads
// (and makes a -shm for) a -wal beside a database whatever its header says.
TEST(HalvexHostileDatabase, OpeningWritesNothingBesideTheFile) {
  const struct {
    const char* name;
    bool wal;
    bool pendingLog;
    bool rollbackHeader;  // the copy's header says rollback journal, whatever lies beside it
    bool emptyLog;        // an empty -wal beside the copy
  } cases[] = {
      {"rollback journal", false, false, false, false},
      {"rollback journal, an empty log beside it", false, false, false, true},
      {"WAL, checkpointed", true, false, false, false},
      {"WAL, checkpointed, an empty log", true, false, false, true},
      {"WAL, changes in the log", true, true, false, false},
      {"a rollback header with changes in a log beside it", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work, dir;
    const std::string source = work / "design.db";
    WriteBase(source);
    if (c.wal) Writer(source).Sql("PRAGMA journal_mode = WAL");
    if (c.pendingLog) {
      // The files as a writer leaves them while it is open.
      Writer w(source);
      w.Sql("PRAGMA wal_autocheckpoint = 0; UPDATE pin SET name = 'X' WHERE name = 'TP1'");
      for (const char* f : {"design.db", "design.db-wal"}) fs::copy_file(work / f, dir / f);
    } else {
      fs::copy_file(source, dir / "design.db");
    }
    if (c.rollbackHeader) {
      std::string bytes = ReadBytes(dir / "design.db");
      bytes[18] = bytes[19] = 1;
      WriteBytes(dir / "design.db", bytes);
    }
    if (c.emptyLog) WriteBytes(dir / "design.db-wal", "");
    const auto before = Snapshot(dir.str());
    const std::string said = OpenAndClose(dir / "design.db");
    if (c.pendingLog) {
      EXPECT_NE(said.find("design.db-wal holds changes not yet in the database"), std::string::npos) << said;
      EXPECT_NE(said.find("PRAGMA wal_checkpoint(TRUNCATE)"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "opened S");
    }
    const auto after = Snapshot(dir.str());
    EXPECT_EQ(Names(after), Names(before));
    EXPECT_TRUE(after == before) << "a file's bytes changed";
  }
}

// A database in use or half written says so, instead of "not valid".
TEST(HalvexHostileDatabase, LocksAndUnfinishedWritesAreNamed) {
  {
    TempDir dir;
    WriteBase(dir / "design.db");
    Writer w(dir / "design.db");
    w.Sql("BEGIN EXCLUSIVE; UPDATE pin SET name = 'X'");
    const std::string said = OpenAndClose(dir / "design.db");
    EXPECT_EQ(said, dir / "design.db" + ": locked by another process (waited 1000 ms); try again when it is done");
    w.Sql("ROLLBACK");
  }
  {
    // The database and its journal copied in the middle of a write that
    // outgrew the page cache, so the journal is synced and live.
    TempDir work, dir;
    WriteBase(work / "design.db");
    Writer w(work / "design.db");
    w.Sql("PRAGMA cache_size = 10; BEGIN; UPDATE pin SET name = 'X';"
          "INSERT INTO meta WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 100) "
          "SELECT 'k' || n, randomblob(1000) FROM r");
    for (const char* f : {"design.db", "design.db-journal"}) fs::copy_file(work / f, dir / f);
    w.Sql("ROLLBACK");
    const auto before = Snapshot(dir.str());
    const std::string said = OpenAndClose(dir / "design.db");
    EXPECT_EQ(said, dir / "design.db" + ": has an unfinished write: open it once with sqlite3 to roll it back");
    EXPECT_TRUE(Snapshot(dir.str()) == before) << "the files changed";
  }
}

// --- Descriptions -------------------------------------------------------------

std::string InConfig(const std::string& members) {
  return R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C", )" + members + "}]}]}";
}

// A NUL would cut a name short at the zero-terminated interfaces: two
// components "Q\0A" and "Q\0B" would both answer as "Q".
TEST(HalvexHostileDescription, NulInANameOrTextIsRefusedWithItsPath) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"component name", InConfig(R"("components": [{"name": "Q\u0000A"}, {"name": "Q\u0000B"}])"),
       "src.json: snapshots[0].configs[0].components[0].name: contains a NUL character"},
      {"snapshot name", R"({"halvex": 1, "snapshots": [{"name": "S\u0000"}]})",
       "src.json: snapshots[0].name: contains a NUL character"},
      {"block", R"({"halvex": 1, "snapshots": [{"name": "S", "blocks": ["\u0000"]}]})",
       "src.json: snapshots[0].blocks[0]: contains a NUL character"},
      {"constraint key", InConfig(R"("pins": [{"name": "P", "constraints": {"K\u0000": 1}}])"),
       "pins[0].constraints[\"K\\x00\"]: contains a NUL character"},
      {"constraint text", InConfig(R"("pins": [{"name": "P", "constraints": {"K": "a\u0000b"}}])"),
       "pins[0].constraints.K: contains a NUL character"},
      {"rendering", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 6, "value": "\u0000"}}}])"),
       "pins[0].constraints.K.value: contains a NUL character"},
      {"attribute name", InConfig(R"("components": [{"logical": [{"attributes": {"\u0000": "x"}}]}])"),
       "attributes[\"\\x00\"]: contains a NUL character"},
      {"reference", InConfig(R"("pins": [{"name": "P"}], "pnets": [{"pins": ["P\u0000"]}])"),
       "pnets[0].pins[0]: contains a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignModel m;
    std::string error;
    EXPECT_FALSE(LoadDescription(c.text, "src.json", m, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\n  got: " << error;
    EXPECT_EQ(error.find('\0'), std::string::npos);
  }
}

// A message shows a long or odd value cut and escaped, on one line.
TEST(HalvexHostileDescription, MessagesCutLongValues) {
  const std::string huge(1 << 20, 'x');
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"unknown member of a megabyte", InConfig("\"" + huge + "\": 1"), "...(1048576 bytes)\"]: unknown member"},
      {"reference of a megabyte", InConfig(R"("pnets": [{"pins": [")" + huge + "\"]}]"),
       "pnets[0].pins[0]: no pin \"xxxxxxxx"},
      {"unterminated text of a megabyte", "{\"halvex\": 1, \"snapshots\": [{\"name\": \"" + huge,
       "invalid JSON at line 1, column"},
      {"member name with a line break", InConfig("\"a\\nb\": 1"), "configs[0][\"a\\nb\"]: unknown member"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignModel m;
    std::string error;
    EXPECT_FALSE(LoadDescription(c.text, "src.json", m, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\n  got: " << error.substr(0, 300);
    EXPECT_LT(error.size(), 400u) << error.substr(0, 300);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// An object of 200 000 members loads (in time linear in its size: a
// quadratic load of this took minutes), in file order.
TEST(HalvexHostileDescription, AnObjectOfManyMembersLoads) {
  constexpr size_t kMembers = 200000;
  std::string constraints;
  constraints.reserve(kMembers * 16);
  for (size_t i = 0; i < kMembers; ++i) constraints += (i ? ", \"K" : "\"K") + std::to_string(i) + "\": " + std::to_string(i);
  DesignModel m;
  std::string error;
  ASSERT_TRUE(LoadDescription(InConfig(R"("pins": [{"name": "P", "constraints": {)" + constraints + "}}]"), "src.json", m,
                              error))
      << error.substr(0, 300);
  const Flat& f = *m.Flat();
  const Range list = f.pins.p[0].cons;
  ASSERT_EQ(list.count, kMembers);
  std::string_view key;
  ASSERT_TRUE(f.ConsKey(list.begin, key));
  EXPECT_EQ(key, "K0");
  ASSERT_TRUE(f.ConsKey(list.begin + list.count - 1, key));
  EXPECT_EQ(key, "K199999");
  EXPECT_EQ(ConsView(f, list.begin + list.count - 1).IntValue(), 199999);
  // A repeated member is still found, at the end of the same object.
  EXPECT_FALSE(LoadDescription(InConfig(R"("pins": [{"name": "P", "constraints": {)" + constraints + ", \"K0\": 1}}]"),
                               "src.json", m, error));
  EXPECT_NE(error.find("constraints.K0: member appears more than once"), std::string::npos) << error.substr(0, 300);
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
