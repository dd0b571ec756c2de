// Reading never writes: a full walk, a full dump and a dump killed at a random
// moment leave the database and the description byte for byte as they were,
// with their modification times, and leave no file beside them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "reliability.h"

extern char** environ;

namespace {

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The command that reads a whole design: the dump, where the tool has it.
std::vector<std::string> ReadAllCommand(const std::string& path) {
  static const bool hasDump =
      std::system((std::string("'") + VORN_TOOL_PATH + "' dump --help >/dev/null 2>&1").c_str()) == 0;
  if (hasDump) return {VORN_TOOL_PATH, "dump", path, "--json"};
  return {VORN_TOOL_PATH, "snapshots", path};
}

class UnchangedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The description sits beside the database, as a database directory may
    // hold both; the database is the one opened by directory.
    dbDir_ = reliability::Import(reliability::Example(), dir_.path() + "/db");
    json_ = dir_.path() + "/design.json";
    std::ofstream(json_, std::ios::binary) << reliability::ReadBytes(reliability::Example());
    Record();
  }

  // The files' state that reading must leave as it is.
  void Record() {
    // Older stamps, so that a rewrite within the same clock tick still shows.
    const std::string touch = "touch -d '2001-01-01 00:00:00' '" + json_ + "' '" + dbDir_ + "/design.db'";
    ASSERT_EQ(std::system(touch.c_str()), 0);
    files_ = {dbDir_ + "/design.db", json_};
    before_.clear();
    for (const std::string& f : files_) before_.push_back(reliability::StateOf(f));
    listings_ = {Listing(dbDir_), Listing(dir_.path())};
  }

  void ExpectUnchanged(const std::string& when) {
    for (size_t i = 0; i < files_.size(); ++i) {
      const reliability::FileState now = reliability::StateOf(files_[i]);
      EXPECT_TRUE(now.bytes == before_[i].bytes) << when << ": " << files_[i] << " changed";
      EXPECT_EQ(now.mtimeNs, before_[i].mtimeNs) << when << ": " << files_[i] << " was touched";
    }
    EXPECT_EQ(Listing(dbDir_), listings_[0]) << when << ": files appeared or went beside the database";
    EXPECT_EQ(Listing(dir_.path()), listings_[1]) << when << ": files appeared or went beside the description";
  }

  host::TempDir dir_;
  std::string dbDir_, json_;
  std::vector<std::string> files_;
  std::vector<reliability::FileState> before_;
  std::vector<std::set<std::string>> listings_;
};

TEST_F(UnchangedTest, FullWalkWritesNothing) {
  const reliability::Configs configs = reliability::ConfigsOf(reliability::Example());
  for (const std::string& path : {dbDir_, dbDir_ + "/design.db", json_}) {
    EXPECT_NE(reliability::Walk(path, configs), "(cannot open)") << path;
    ExpectUnchanged("walk of " + path);
  }
}

// A database in WAL mode too, whose read-only readers once left -wal and -shm
// files beside it.
TEST_F(UnchangedTest, FullWalkOfAWalDatabaseWritesNothing) {
  const std::string db = dbDir_ + "/design.db";
  std::string bytes = reliability::ReadBytes(db);
  ASSERT_GT(bytes.size(), 100u);
  bytes[18] = bytes[19] = 2;  // the header's write and read versions: WAL mode
  std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;
  Record();
  const reliability::Configs configs = reliability::ConfigsOf(reliability::Example());
  for (const std::string& path : {dbDir_, db}) {
    EXPECT_NE(reliability::Walk(path, configs), "(cannot open)") << path;
    ExpectUnchanged("walk of " + path);
  }
}

TEST_F(UnchangedTest, FullReadByTheToolWritesNothing) {
  for (const std::string& path : {dbDir_, json_}) {
    std::vector<std::string> cmd = ReadAllCommand(path);
    const pid_t pid = Spawn(cmd);
    ASSERT_GT(pid, 0) << cmd[0];
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd[1] << " of " << path;
    ExpectUnchanged(cmd[1] + " of " + path);
  }
}

// SIGKILL leaves no chance to clean up: whatever the reader had open must
// not have been open for writing.
TEST_F(UnchangedTest, KilledWhileReadingWritesNothing) {
  std::mt19937 rng(20240611);  // fixed: the same delays each run
  std::uniform_int_distribution<int> delayUs(0, 40000);
  for (int round = 0; round < 8; ++round) {
    const std::string& path = round % 2 == 0 ? dbDir_ : json_;
    const pid_t pid = Spawn(ReadAllCommand(path));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ExpectUnchanged("round " + std::to_string(round) + " on " + path);
  }
  // And the design still opens as before.
  EXPECT_NE(reliability::Walk(dbDir_, reliability::ConfigsOf(reliability::Example())), "(cannot open)");
}

}  // namespace
