// What the KiCad import writes, the dump shows: every constraint in the
// written database, counted by key, is in the dump of it, whether the key
// tables read that key or not.
#include <sqlite3.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using Counts = std::map<std::string, int>;

Counts StoredKeys(const std::string& db) {
  Counts counts;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << db << ": " << sqlite3_errmsg(handle);
    sqlite3_close(handle);
    return counts;
  }
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT key, COUNT(*) FROM constraint_value GROUP BY key", -1, &query, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(query) == SQLITE_ROW)
      counts[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))] = sqlite3_column_int(query, 1);
  } else {
    ADD_FAILURE() << db << ": " << sqlite3_errmsg(handle);
  }
  sqlite3_finalize(query);
  sqlite3_close(handle);
  return counts;
}

// Every "constraints" member of the dump, wherever it is nested.
void DumpedKeys(const json& value, Counts& counts) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "constraints" && it->is_object()) {
        for (auto k = it->begin(); k != it->end(); ++k) ++counts[k.key()];
      } else {
        DumpedKeys(*it, counts);
      }
    }
  } else if (value.is_array()) {
    for (const auto& item : value) DumpedKeys(item, counts);
  }
}

TEST(KicadImport, TheDumpShowsEveryKeyTheImportWrote) {
  for (const char* board : {"kicad7", "kicad8", "kicad9", "kicad10"}) {
    SCOPED_TRACE(board);
    tool::TempDir dir;
    const std::string db = dir.path() + "/db";
    const std::string source = std::string(VORN_TOOL_KICAD_FIXTURES_DIR) + "/" + board + "/" + board + ".kicad_pcb";
    const tool::Run import = tool::Vorn({"import", source, "--output", db, "--quiet"});
    ASSERT_EQ(import.exitCode, 0) << import.Describe();
    const tool::Run dump = tool::Vorn({"dump", db, "--json", "--quiet"});
    ASSERT_EQ(dump.exitCode, 0) << dump.Describe();
    Counts dumped;
    DumpedKeys(tool::Parsed(dump), dumped);
    const Counts stored = StoredKeys(db + "/design.db");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(dumped, stored);
  }
}

}  // namespace
