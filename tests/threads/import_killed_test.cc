// vorn import killed at any moment while it replaces a design: the directory
// opens as the old design or the new one, whole, and an image that answers
// answers for the database beside it.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "reliability.h"

namespace {

namespace fs = std::filesystem;

TEST(ImportKilled, LeavesTheOldOrTheNewDesignAndNoForeignImage) {
  host::TempDir dir;
  const std::string a = reliability::Example(), b = host::FixtureText("navigation.json");
  reliability::Configs all = reliability::ConfigsOf(a);
  for (const auto& c : reliability::ConfigsOf(b)) all.push_back(c);
  const std::string walkA = reliability::Walk(a, all), walkB = reliability::Walk(b, all);
  ASSERT_NE(walkA, walkB);
  const std::string design = reliability::Import(a, dir.path() + "/design");
  const std::string alone = dir.path() + "/alone";
  fs::create_directories(alone);

  std::mt19937 rng(20261223);  // fixed: the same moments each run
  std::uniform_int_distribution<int> delayUs(0, 30000);
  for (int round = 0; round < 12; ++round) {
    const std::string& next = round % 2 == 0 ? b : a;
    const pid_t pid = reliability::Spawn({VORN_TOOL_PATH, "import", next, "--output", design, "--force"}, true);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const std::string seen = reliability::Walk(design, all);
    EXPECT_TRUE(seen == walkA || seen == walkB) << "round " << round << ": neither design whole";
    // The same walk from the database alone: whatever image stood beside it
    // answered for this database or was refused.
    fs::copy_file(design + "/design.db", alone + "/design.db", fs::copy_options::overwrite_existing);
    EXPECT_EQ(reliability::Walk(alone, all), seen) << "round " << round;
  }
}

}  // namespace
