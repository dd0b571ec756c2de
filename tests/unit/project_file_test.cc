// The project-file helper: its reader, the working directory, and the
// optional path library loaded for real (a stand-in built beside the tests).
#include <gtest/gtest.h>
#ifdef _WIN32
#include "mingw/posix_compat_win32.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "access/api.h"
#include "access/project_file.h"
#include "capture_sink.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

namespace {

struct HelperDeleter {
  void operator()(iCorvaneProjectFileHelper* h) const {
    if (h) h->Release();
  }
};
using Helper = std::unique_ptr<iCorvaneProjectFileHelper, HelperDeleter>;

Helper Make(const std::string& path, bool usePathLibrary = false) {
  return Helper(CreateProjectFileHelper(path.c_str(), usePathLibrary));
}

class ProjectDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_prj_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    project = dir + "/board.prj";
  }
#ifdef _WIN32
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
#else
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
#endif
  void Write(const std::string& text) { std::ofstream(project, std::ios::binary) << text; }
  std::string dir, project;
};

TEST_F(ProjectDir, DatabaseDirectoryOfEachValueForm) {
  struct Case {
    std::string value, expected;
  };
  const Case cases[] = {
      {".\\db", dir + "\\db\\"},   {"db", dir + "/db\\"},      {"..\\db", dir + "\\db\\"},
      {"D:\\data", "D:\\data\\"}, {"/abs/db/", "/abs/db\\"}, {".", dir + "\\"},
      {"\"q v\"", dir + "/q\\"},
  };
  for (const Case& c : cases) {
    Write("SECTION Halvex\nKEY HalvexDir " + c.value + "\nENDSECTION\n");
    EXPECT_EQ(Make(project)->GetDatabaseDir(), c.expected) << c.value;
  }
}

TEST_F(ProjectDir, KeyValuesAndSections) {
  Write("junk line\nSECTION Paths\nKEY Out ./build\nKEY Out out2\nKEY\nSECTION\nENDSECTION\nSECTION Paths\nKEY Out late\n");
  Helper h = Make(project);
  EXPECT_EQ(h->GetKeyValue("Paths", "Out"), "out2\\");
  EXPECT_EQ(h->GetKeyValue("Paths", "Missing"), "");
  EXPECT_EQ(h->GetKeyValue("paths", "Out"), "");
  EXPECT_EQ(h->GetDatabaseDir(), "");
  EXPECT_EQ(Make(dir + "/missing.prj")->GetKeyValue("Paths", "Out"), "");
}

TEST_F(ProjectDir, LongLinesAreReadWhole) {
  const std::string longValue(1000, 'v');
  Write(std::string(5000, ' ') + "\nSECTION Halvex\nKEY HalvexDir /" + longValue + "\nENDSECTION\n");
  EXPECT_EQ(Make(project)->GetDatabaseDir(), "/" + longValue + "\\");
}

// The working directory for one scope.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : saved_(vorn::Platform::Default()->CurrentDirectory()) {
    EXPECT_TRUE(vorn::Platform::Default()->ChangeDirectory(dir.c_str())) << dir;
  }
  ~InDirectory() { vorn::Platform::Default()->ChangeDirectory(saved_.c_str()); }

 private:
  std::string saved_;
};

// A project file given by a relative path: its folder goes in front of a
// relative value once, so the result names the database from the working
// directory.
TEST_F(ProjectDir, RelativeProjectPaths) {
  std::filesystem::create_directories(dir + "/pj");
  struct Case {
    const char* project;  // from dir
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"pj/board.prj", ".\\db", "pj\\db\\"},  {"pj/board.prj", "./db", "pj\\db\\"},
      {"pj/board.prj", "db", "pj/db\\"},      {"pj\\board.prj", ".\\db", "pj\\db\\"},
      {"pj/board.prj", "/abs/db", "/abs/db\\"}, {"pj/board.prj", "..\\db", "pj\\db\\"},
      {"board.prj", ".\\db", ".\\db\\"},      {"board.prj", ".", ".\\"},
      {"board.prj", "db", "db\\"},            {"./board.prj", ".\\db", ".\\db\\"},
      {"./board.prj", "db", "./db\\"},
  };
  InDirectory here(dir);
  for (const Case& c : cases) {
    std::ofstream(vorn::Platform::Default()->NativePath(c.project), std::ios::binary)
        << "SECTION Halvex\nKEY HalvexDir " << c.value << "\nENDSECTION\n";
    EXPECT_EQ(Make(c.project)->GetDatabaseDir(), c.expected) << c.project << " " << c.value;
  }
  // Another key's "."-led value is taken from the same folder.
  std::ofstream("board.prj", std::ios::binary) << "SECTION Paths\nKEY Out ./build\nENDSECTION\n";
  EXPECT_EQ(Make("board.prj")->GetKeyValue("Paths", "Out"), ".\\build\\");
}

// Why a project file names no database, or its database does not open.
TEST_F(ProjectDir, WhyAProjectDoesNotOpen) {
  namespace fs = std::filesystem;
  for (const char* sub : {"db", "empty", "broken"}) fs::create_directories(dir + "/" + sub);
  fs::copy_file(VORN_FIXTURES_DIR "/navigation.json", dir + "/db/design.json");
  std::ofstream(dir + "/broken/design.json") << "{";
  struct Case {
    const char* name;
    std::string text;  // null-free; "(none)": no project file at all
    std::string why;   // a part of the reason; empty: it opens
  };
  const Case cases[] = {
      {"opens", "SECTION Halvex\nKEY HalvexDir db\nENDSECTION\n", ""},
      {"no project file", "(none)", "cannot read the project file"},
      {"no section", "SECTION Other\nKEY HalvexDir db\nENDSECTION\n", "no section \"Halvex\""},
      {"no key", "SECTION Halvex\nKEY Other db\nENDSECTION\n", "no key \"HalvexDir\" in section \"Halvex\""},
      {"missing directory", "SECTION Halvex\nKEY HalvexDir nowhere\nENDSECTION\n",
       "the directory it names, " + dir + "/nowhere\\, is not there"},
      {"no database in it", "SECTION Halvex\nKEY HalvexDir empty\nENDSECTION\n", "no design.db or design.json"},
      {"the database's own error", "SECTION Halvex\nKEY HalvexDir broken\nENDSECTION\n", "design.json"},
  };
  for (const Case& c : cases) {
    std::remove(project.c_str());
    if (c.text != "(none)") Write(c.text);
    CaptureSink sink;
    auto* api = new CGetVORNDataAPI_Halvex();
    EXPECT_EQ(api->OpenDesign(project.c_str()), c.why.empty()) << c.name;
    const std::string why = api->GetOpenError();
    api->CloseDesign();
    if (c.why.empty()) {
      EXPECT_EQ(why, "") << c.name;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    // The host's log tells the same in one line.
    ASSERT_EQ(sink.messages.size(), c.why.empty() ? 0U : 1U) << c.name;
    if (!c.why.empty()) {
      EXPECT_EQ(sink.messages[0].style, vorn::MessageStyle::Log) << c.name;
      EXPECT_EQ(sink.messages[0].text, "cannot open design " + project + ": " + why) << c.name;
    }
  }
}

TEST(ProjectFileHelper, ProjectDirectory) {
  struct Case {
    const char* path;
    const char* dir;
  };
  const Case cases[] = {{"C:\\work\\board.prj", "C:\\work\\"}, {"board.prj", "board\\"}, {"/w/x.y/board.prj", "/w/x.y\\"}};
  for (const Case& c : cases) EXPECT_EQ(Make(c.path)->GetProjectDir(), c.dir) << c.path;
}

TEST(ProjectFileHelper, WorkDirectoryFromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    const char* dir;
  };
  const Case cases[] = {
      {"C:\\wd;D:\\other", "C:\\wd\\"}, {"\"C:\\quoted\";x", "C:\\quoted\\"}, {"", ""}, {nullptr, ""},
      {"\"", ""},                       {";;", ""},                           {"/unix/wd/", "/unix/wd\\"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      setenv("WDIR", c.value, 1);
    } else {
      unsetenv("WDIR");
    }
    EXPECT_EQ(Make("x.prj")->GetWorkDir(), c.dir) << (c.value ? c.value : "(unset)");
  }
  const std::string huge(4000, 'w');
  setenv("WDIR", huge.c_str(), 1);
  EXPECT_EQ(Make("x.prj")->GetWorkDir(), huge + "\\");
  unsetenv("WDIR");
}

TEST(ProjectFileHelper, WithoutThePathLibraryKindsAreEmpty) {
  Helper h = Make("x.prj");
  EXPECT_EQ(h->GetHighSpeedPathKind9(), "");
  EXPECT_EQ(h->GetHighSpeedPathKind7(), "");
  EXPECT_EQ(h->GetHighSpeedPathKind1(), "");
}

// The loader's state lasts for the process, so each case below runs in a
// child process of its own; what went wrong comes back on its stderr.
struct Problems {
  std::string text;
  template <class A, class B>
  void Equal(const A& got, const B& want, const char* what) {
    if (!(got == want)) {
      std::ostringstream out;
      out << what << ": got " << got << ", want " << want << "\n";
      text += out.str();
    }
  }
};

template <class Body>
void InOwnProcess(Body body) {
  EXPECT_EXIT(
      {
        Problems p;
        body(p);
        std::fputs(p.text.c_str(), stderr);
        std::_Exit(p.text.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PathLibrary, LoadedBesideTheExecutable) {
  InOwnProcess([](Problems& p) {
    CaptureSink sink;
    Helper h = Make("/projects/board.prj", true);
    p.Equal(h->GetHighSpeedPathKind9(), std::string("/paths/nine\\"), "kind 9");
    p.Equal(h->GetHighSpeedPathKind7(), std::string(), "kind 7 (an empty item)");
    p.Equal(h->GetHighSpeedPathKind1(), std::string(), "kind 1 (no item)");
    p.Equal(sink.messages.size(), 0U, "messages");

    void* stub = dlopen((vorn::Misc_File::GetExecutableDirectory(true) + "HighSpeedPaths.dll").c_str(), RTLD_NOW);
    if (stub == nullptr) {
      p.text += "stand-in not loaded\n";
      return;
    }
    auto lastProject = reinterpret_cast<const char* (*)()>(dlsym(stub, "StubLastProject"));
    auto setsDisposed = reinterpret_cast<int (*)()>(dlsym(stub, "StubSetsDisposed"));
    auto itemsDisposed = reinterpret_cast<int (*)()>(dlsym(stub, "StubItemsDisposed"));
    p.Equal(std::string(lastProject()), std::string("/projects/board.prj"), "project passed on");
    p.Equal(itemsDisposed(), 2, "items disposed (the empty one as well)");
    h.reset();
    p.Equal(setsDisposed(), 1, "sets disposed");
    // The factory is kept.
    p.Equal(vorn::LoadHighSpeedPathsFactory(), vorn::LoadHighSpeedPathsFactory(), "factory kept");
  });
}

// Stand-ins that make the library or its entry go missing.
class MissingLibrary final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  void* OpenLibrary(const char* file) override {
    ++loads;
    return missingLibrary ? nullptr : Default()->OpenLibrary(file);
  }
  void* FindEntry(void* library, const char* name) override {
    ++lookups;
    return missingLibrary ? Default()->FindEntry(library, name) : nullptr;
  }
  std::string CurrentDirectory() override { return "/the/current/dir"; }
  bool ReadEnvironment(const char* name, std::string& value) override {
    if (std::string(name) != "PATH") return Default()->ReadEnvironment(name, value);
    value = "/bin:/usr/bin:/opt/tools";
    return true;
  }
  char PathListSeparator() override { return ':'; }
  bool missingLibrary = true;
  int loads = 0, lookups = 0;
};

TEST(PathLibrary, MissingLibraryIsShownAtEveryAttempt) {
  InOwnProcess([](Problems& p) {
    MissingLibrary platform;
    vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
    CaptureSink sink;
    for (int attempt = 0; attempt < 2; ++attempt)
      p.Equal(Make("a.prj", true)->GetHighSpeedPathKind9(), std::string(), "kind 9 without the library");
    vorn::Platform::SetCurrent(previous);
    p.Equal(platform.loads, 2, "loads");
    p.Equal(sink.messages.size(), 2U, "messages");
    for (const auto& m : sink.messages)
      p.Equal(m.text,
              std::string("Cannot load the library HighSpeedPaths.dll. \nCheck library dependencies and environment "
                          "path\n\nCurrent directory:\n/the/current/dir\n\nEnvironment path:\n/bin\r/usr/bin\r/opt/tools"),
              "message");
  });
}

TEST(PathLibrary, MissingEntryIsShownAtEveryAttempt) {
  InOwnProcess([](Problems& p) {
    MissingLibrary platform;
    platform.missingLibrary = false;
    vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
    CaptureSink sink;
    for (int attempt = 0; attempt < 2; ++attempt)
      p.Equal(Make("a.prj", true)->GetHighSpeedPathKind9(), std::string(), "kind 9 without the entry");
    vorn::Platform::SetCurrent(previous);
    p.Equal(platform.loads, 1, "loads (the library stays loaded)");
    p.Equal(platform.lookups, 2, "lookups");
    p.Equal(sink.messages.size(), 2U, "messages");
    for (const auto& m : sink.messages)
      p.Equal(m.text,
              std::string("CHsCommonComponents::FuncMissed: Can't find ProcAddress = 'GetHighSpeedPathsFactory' in "
                          "library 'HighSpeedPaths.dll'"),
              "message");
  });
}

// The real path library, with its loads counted.
class CountedLoads final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  void* OpenLibrary(const char* file) override {
    ++loads;
    return Default()->OpenLibrary(file);
  }
  void* FindEntry(void* library, const char* name) override { return Default()->FindEntry(library, name); }
  std::atomic<int> loads{0};
};

// Helpers made on several threads at once load the path library once and
// share its factory. Run under ThreadSanitizer in CI.
TEST(PathLibraryThreads, LoadedOnceWhenThreadsAskAtOnce) {
  InOwnProcess([](Problems& p) {
    constexpr int kThreads = 4;
    CountedLoads platform;
    vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
    std::string kind9[kThreads];
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        kind9[t] = Make("/projects/board.prj", true)->GetHighSpeedPathKind9();
      });
    }
    for (std::thread& th : threads) th.join();
    vorn::Platform::SetCurrent(previous);
    for (const std::string& k : kind9) p.Equal(k, std::string("/paths/nine\\"), "kind 9");
    p.Equal(platform.loads.load(), 1, "loads");
  });
}

TEST(PathLibrary, DependentLibraryNames) {
  MissingLibrary platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  CaptureSink sink;
  EXPECT_EQ(vorn::LoadDependentLibrary("Solver", false), nullptr);
  vorn::Platform::SetCurrent(previous);
  ASSERT_EQ(sink.messages.size(), 1U);
  EXPECT_EQ(sink.messages[0].text.rfind("Cannot load the library Solver70.dll. ", 0), 0U);
}

}  // namespace
