// The library loaded by threads of one host: threads that share one load,
// and threads that each load it, open project files and unload it again, so
// that one thread's load can follow another's unload. Each opens the
// project file that names the example's database and one that names none,
// and must read the design as a lone host does. Run under ThreadSanitizer
// in CI, where it shows any unguarded state the library keeps for the
// process.
#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "reliability.h"

namespace {

constexpr int kThreads = 4;

// A load of the library that unloads it when it goes.
class Load {
 public:
  Load() : handle_(dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Load() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
  host::Entry Entry() const {
    return handle_ != nullptr ? reinterpret_cast<host::Entry>(dlsym(handle_, "GetVORNDataAPI_via_Halvex")) : nullptr;
  }

 private:
  void* handle_;
};

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORN_LOG", "0", 1);  // the refused opens' log lines; set before any thread starts
    configs_ = reliability::ConfigsOf(reliability::Example());
    reliability::Import(reliability::Example(), dir_.path() + "/db");
    project_ = dir_.path() + "/board.prj";
    noDatabase_ = dir_.path() + "/other.prj";
    std::ofstream(project_, std::ios::binary) << "SECTION Halvex\nKEY HalvexDir db\nENDSECTION\n";
    std::ofstream(noDatabase_, std::ios::binary) << "SECTION Other\nKEY HalvexDir db\nENDSECTION\n";
  }

  // Through the project file, with API objects of entry: the design, or
  // only whether the project naming no database is refused ("refused").
  std::string Read(host::Entry entry, bool walk) const {
    if (entry == nullptr) return "(no entry)";
    host::Api refused(entry());
    if (!refused || refused->OpenDesign(noDatabase_.c_str())) return "(opened a project without a database)";
    if (!walk) return "refused";
    host::Api api(entry());
    if (!api) return "(no api)";
    if (!api->OpenDesign(project_.c_str())) return "(cannot open)";
    fullwalk::Walker walker(*api);
    walker.Design(configs_);
    return walker.Text();
  }

  host::TempDir dir_;
  reliability::Configs configs_;
  std::string project_, noDatabase_;
};

TEST_F(LoadTest, ThreadsOpeningProjectFilesReadTheDesignWhole) {
  std::string alone;
  {
    Load load;
    alone = Read(load.Entry(), true);
  }
  ASSERT_GT(alone.size(), 1000U) << alone;

  struct Mode {
    const char* name;
    bool ownLoad;  // each thread loads the library itself, all at once
    bool walk;     // false: only the refused open
    int rounds;
  };
  const Mode modes[] = {
      {"one load shared", false, true, 3},
      {"a load per thread", true, true, 3},
      {"a load per thread, each refused at once", true, false, 40},
  };
  for (const Mode& mode : modes) {
    const std::string expected = mode.walk ? alone : "refused";
    // Unloaded in the main thread once every thread is done.
    std::unique_ptr<Load> shared = mode.ownLoad ? nullptr : std::make_unique<Load>();
    std::vector<std::unique_ptr<Load>> loads(kThreads);
    std::vector<std::string> seen(kThreads * mode.rounds);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Start together, so that loads and opens overlap.
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        if (mode.ownLoad) loads[t] = std::make_unique<Load>();
        const Load& load = mode.ownLoad ? *loads[t] : *shared;
        for (int r = 0; r < mode.rounds; ++r) seen[t * mode.rounds + r] = Read(load.Entry(), mode.walk);
      });
    }
    for (std::thread& th : threads) th.join();
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_TRUE(seen[i] == expected) << mode.name << ": thread " << i / mode.rounds << " round " << i % mode.rounds
                                       << " read " << seen[i].substr(0, 80) << " (" << seen[i].size()
                                       << " bytes against " << expected.size() << ")";
  }
}

}  // namespace
