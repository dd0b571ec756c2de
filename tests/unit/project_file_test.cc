// The project-file helper: its reader, the working directory, and the
// optional path library loaded for real (a stand-in built beside the tests).
#include <gtest/gtest.h>
#ifdef _WIN32
#include "mingw/posix_compat_win32.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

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

// Each test below runs in a process of its own, so the loader's
// process-wide state starts empty in each.
TEST(PathLibrary, LoadedBesideTheExecutable) {
  CaptureSink sink;
  Helper h = Make("/projects/board.prj", true);
  EXPECT_EQ(h->GetHighSpeedPathKind9(), "/paths/nine\\");
  EXPECT_EQ(h->GetHighSpeedPathKind7(), "");  // an empty item
  EXPECT_EQ(h->GetHighSpeedPathKind1(), "");  // no item
  EXPECT_TRUE(sink.messages.empty());

  void* stub = dlopen((vorn::Misc_File::GetExecutableDirectory(true) + "HighSpeedPaths.dll").c_str(), RTLD_NOW);
  ASSERT_NE(stub, nullptr);
  auto lastProject = reinterpret_cast<const char* (*)()>(dlsym(stub, "StubLastProject"));
  auto setsDisposed = reinterpret_cast<int (*)()>(dlsym(stub, "StubSetsDisposed"));
  auto itemsDisposed = reinterpret_cast<int (*)()>(dlsym(stub, "StubItemsDisposed"));
  EXPECT_STREQ(lastProject(), "/projects/board.prj");
  EXPECT_EQ(itemsDisposed(), 2);  // the empty item as well
  h.reset();
  EXPECT_EQ(setsDisposed(), 1);
  // The factory is kept: a second helper does not load again.
  EXPECT_EQ(vorn::LoadHighSpeedPathsFactory(), vorn::LoadHighSpeedPathsFactory());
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
  MissingLibrary platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  CaptureSink sink;
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(Make("a.prj", true)->GetHighSpeedPathKind9(), "");
  vorn::Platform::SetCurrent(previous);
  EXPECT_EQ(platform.loads, 2);
  ASSERT_EQ(sink.messages.size(), 2U);
  for (const auto& m : sink.messages)
    EXPECT_EQ(m.text,
              "Cannot load the library HighSpeedPaths.dll. \nCheck library dependencies and environment path"
              "\n\nCurrent directory:\n/the/current/dir\n\nEnvironment path:\n/bin\r/usr/bin\r/opt/tools");
}

TEST(PathLibrary, MissingEntryIsShownAtEveryAttempt) {
  MissingLibrary platform;
  platform.missingLibrary = false;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  CaptureSink sink;
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(Make("a.prj", true)->GetHighSpeedPathKind9(), "");
  vorn::Platform::SetCurrent(previous);
  EXPECT_EQ(platform.loads, 1);  // the library stays loaded
  EXPECT_EQ(platform.lookups, 2);
  ASSERT_EQ(sink.messages.size(), 2U);
  for (const auto& m : sink.messages)
    EXPECT_EQ(m.text,
              "CHsCommonComponents::FuncMissed: Can't find ProcAddress = 'GetHighSpeedPathsFactory' in library "
              "'HighSpeedPaths.dll'");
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
