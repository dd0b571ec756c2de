// Independent API objects on separate threads: each thread opens the same
// design with its own API object and walks all of it; every walk must equal
// the one made alone. Run under ThreadSanitizer in CI.
#include <atomic>
#include <thread>

#include "reliability.h"

namespace {

using reliability::Configs;

constexpr int kThreads = 4;
constexpr int kRounds = 3;

struct Design {
  const char* name;
  std::string path;
};

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configs_ = reliability::ConfigsOf(reliability::Example());
    db_ = reliability::Import(reliability::Example(), dir_.path() + "/db");
  }
  host::TempDir dir_;
  Configs configs_;
  std::string db_;
};

TEST_F(ThreadsTest, SameDesignOpenedInEveryThreadWalksAlike) {
  const Design designs[] = {{"description", reliability::Example()}, {"database", db_}};
  for (const Design& d : designs) {
    const std::string alone = reliability::Walk(d.path, configs_);
    ASSERT_NE(alone, "(cannot open)") << d.name;
    ASSERT_GT(alone.size(), 1000U) << d.name << ": the walk reached next to nothing";

    std::vector<std::string> seen(kThreads * kRounds);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Start together, so the opens overlap.
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        for (int r = 0; r < kRounds; ++r) seen[t * kRounds + r] = reliability::Walk(d.path, configs_);
      });
    }
    for (std::thread& th : threads) th.join();
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_TRUE(seen[i] == alone) << d.name << ": thread " << i / kRounds << " round " << i % kRounds
                                    << " walked a different design (" << seen[i].size() << " bytes against "
                                    << alone.size() << ")";
  }
}

// Designs of different forms and contents in flight at once: a thread's
// objects never show another thread's design.
TEST_F(ThreadsTest, DifferentDesignsInParallelStayApart) {
  const std::string nav = host::Fixture("navigation.json");
  const Configs navConfigs = reliability::ConfigsOf(host::FixtureText("navigation.json"));
  struct Job {
    std::string path;
    const Configs* configs;
    std::string alone;
  };
  std::vector<Job> jobs = {{reliability::Example(), &configs_, {}}, {db_, &configs_, {}}, {nav, &navConfigs, {}}};
  for (Job& j : jobs) j.alone = reliability::Walk(j.path, *j.configs);
  ASSERT_NE(jobs[0].alone, jobs[2].alone);

  std::vector<std::string> seen(jobs.size() * 2);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = reliability::Walk(jobs[i % jobs.size()].path, *jobs[i % jobs.size()].configs); });
  for (std::thread& th : threads) th.join();
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == jobs[i % jobs.size()].alone) << "thread " << i << " on " << jobs[i % jobs.size()].path;
}

// Objects handed out by one API object stay usable while other threads open
// and close their own API objects on the same design.
TEST_F(ThreadsTest, ObjectsSurviveOtherThreadsClosing) {
  host::Api mine = host::NewApi();
  ASSERT_TRUE(mine->OpenDesign(db_.c_str()));
  ASSERT_TRUE(mine->SetActiveConfig(configs_[0].first.c_str(), configs_[0].second.c_str()));
  iVORN_Iterator* it = mine->GetIterENets();
  ASSERT_NE(it, nullptr);
  auto* net = dynamic_cast<iVORN_ENet*>(it);
  ASSERT_NE(net, nullptr);
  ASSERT_TRUE(it->IsValid());
  const std::string first = net->GetName();

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) reliability::Walk(db_, configs_);
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(net->GetName(), first);
  net->Release();
}

}  // namespace
