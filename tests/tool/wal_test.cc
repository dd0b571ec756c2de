// A database in WAL mode, read by every command that reads a design: nothing
// appears beside it (no -wal, no -shm, no image), whatever the command.
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

void ToWal(const std::string& db) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(handle);  // the last connection checkpoints and removes the log
}

TEST(WalDatabase, EveryCommandLeavesNothingBesideIt) {
  tool::TempDir tmp;
  const std::string db = tmp.path() + "/db";
  ASSERT_EQ(tool::Vorn({"import", VORN_TOOL_EXAMPLE, "--output", db, "--no-image"}).exitCode, 0);
  ToWal(db + "/design.db");
  const std::set<std::string> before = Listing(db);
  ASSERT_EQ(before, (std::set<std::string>{"design.db"}));

  const std::string page = tmp.path() + "/page.html";
  const std::vector<std::vector<std::string>> commands = {
      {"snapshots", db},
      {"dump", db, "--quiet"},
      {"dump", db, "--json", "--quiet"},
      {"get", db, "net", "DQ0"},
      {"get", db, "--effective", "net", "DQ0"},
      {"table", db, "nets"},
      {"diff", db, db},
      {"report", db, "--output", page},
      {"report", db, "--output", page, "--diff", db},
  };
  for (const auto& args : commands) {
    std::string label;
    for (const auto& a : args) label += a == db ? "DB " : a + " ";
    const tool::Run run = tool::Vorn(args);
    EXPECT_EQ(run.exitCode, 0) << label << "\n" << run.Describe();
    EXPECT_EQ(Listing(db), before) << label;
  }
  // The image it would not trust is not written either.
  const tool::Run image = tool::Vorn({"image", db});
  EXPECT_NE(image.exitCode, 0) << image.Describe();
  EXPECT_EQ(Listing(db), before);
}

}  // namespace
