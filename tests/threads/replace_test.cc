// A design replaced by another process while it is read: the replacer copies
// one of two databases beside design.db and renames it over design.db, again
// and again; every open meanwhile either fails cleanly or gives one of the
// two designs whole.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "reliability.h"

extern char** environ;

namespace {

TEST(ReplacedDesign, EveryOpenGivesOldOrNewWhole) {
  host::TempDir dir;
  const std::string a = reliability::Import(reliability::Example(), dir.path() + "/a") + "/design.db";
  const std::string b = reliability::Import(host::FixtureText("navigation.json"), dir.path() + "/b") + "/design.db";
  const std::string live = dir.path() + "/live";
  ASSERT_EQ(std::system(("mkdir '" + live + "' && cp '" + a + "' '" + live + "/design.db'").c_str()), 0);

  // Each walk asks for the configurations of both, so either one walks whole.
  reliability::Configs configs = reliability::ConfigsOf(reliability::Example());
  for (const auto& c : reliability::ConfigsOf(host::FixtureText("navigation.json"))) configs.push_back(c);
  const std::string whole[] = {reliability::Walk(a, configs), reliability::Walk(b, configs)};
  ASSERT_NE(whole[0], whole[1]);

  const std::string loop = "while :; do cp '" + a + "' '" + live + "/next' && mv '" + live + "/next' '" + live +
                           "/design.db'; cp '" + b + "' '" + live + "/next' && mv '" + live + "/next' '" + live +
                           "/design.db'; done";
  const char* argv[] = {"/bin/sh", "-c", loop.c_str(), nullptr};
  pid_t replacer = -1;
  ASSERT_EQ(posix_spawn(&replacer, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  int seen[3] = {0, 0, 0};  // old, new, failed
  for (int i = 0; i < 150; ++i) {
    const std::string got = reliability::Walk(live, configs);
    if (got == whole[0]) {
      ++seen[0];
    } else if (got == whole[1]) {
      ++seen[1];
    } else if (got == "(cannot open)") {
      ++seen[2];
    } else {
      ADD_FAILURE() << "open " << i << " gave a design that is neither whole one (" << got.size() << " bytes)";
    }
  }
  kill(replacer, SIGKILL);
  waitpid(replacer, nullptr, 0);
  // Renames are atomic: the design is always there to open.
  EXPECT_EQ(seen[2], 0) << "opens failed while the design was being replaced";
  EXPECT_GT(seen[0] + seen[1], 0);
}

}  // namespace
