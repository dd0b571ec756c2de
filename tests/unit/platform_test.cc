// The platform services the command and the Python module use, against the
// real system: writing a file whole, loading a library as a host does, the
// environment, the executable's directory, the terminal test and the error
// line.
#include <gtest/gtest.h>
#include <fcntl.h>
#ifdef _WIN32
#include "mingw/posix_compat_win32.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "shared/platform.h"

namespace {

vorn::Platform& Os() { return *vorn::Platform::Default(); }

class PlatformScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_platform_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

vorn::Platform::FileIdentity Identity(const std::string& path) {
  vorn::Platform::FileIdentity identity;
  EXPECT_TRUE(Os().ReadFileIdentity(path.c_str(), identity)) << path;
  return identity;
}

// After a failure: one line, which LastErrorText begins with.
void ExpectErrorLine() {
  const std::string line = Os().LastErrorLine();
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  const std::string text = Os().LastErrorText();
  if (!text.empty()) {
    EXPECT_EQ(text.rfind(line, 0), 0u) << text;
  }
}

TEST(PlatformErrors, LastErrorLineIsTheSystemsTextOnOneLine) {
  vorn::Platform::FileAttributes attributes;
  ASSERT_FALSE(Os().ReadFileAttributes("/no/such/vorn/file", attributes));
  ExpectErrorLine();
#ifndef _WIN32
  EXPECT_EQ(Os().LastErrorLine(), std::strerror(ENOENT));
#endif
}

// What WriteEnvironment sets, getenv (which the message sink reads) and
// ReadEnvironment both see, and a second value replaces the first.
TEST(PlatformEnvironment, WrittenValuesAreSeenByGetenvAndReadEnvironment) {
  const char* name = "VORN_PLATFORM_TEST_VARIABLE";
  for (const char* value : {"0", "a longer value"}) {
    ASSERT_TRUE(Os().WriteEnvironment(name, value));
    const char* seen = std::getenv(name);
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen, value);
    std::string read;
    EXPECT_TRUE(Os().ReadEnvironment(name, read));
    EXPECT_EQ(read, value);
  }
}

// The tests are built beside the command.
TEST(PlatformProcess, ExecutableDirectoryIsWhereTheProgramIs) {
  const std::string dir = Os().ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  EXPECT_NE(dir.back(), '\\');
  EXPECT_EQ(Identity(dir), Identity(std::filesystem::path(VORN_TOOL_PATH).parent_path().string()));
}

// Standard error and standard output, each put on a file, then (where the
// system has one) on a terminal, and back.
TEST_F(PlatformScratch, TerminalTestsFollowWhatTheStreamIs) {
  struct Stream {
    int fd;
    FILE* file;
    bool (vorn::Platform::*isTerminal)();
  };
  for (const Stream& s : {Stream{2, stderr, &vorn::Platform::StandardErrorIsTerminal},
                          Stream{1, stdout, &vorn::Platform::StandardOutputIsTerminal}}) {
    SCOPED_TRACE(s.fd);
    std::fflush(s.file);
    const int saved = dup(s.fd);
    ASSERT_GE(saved, 0);
    const int file = open(Path("stream").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_GE(dup2(file, s.fd), 0);
    const bool onFile = (Os().*s.isTerminal)();
    close(file);
#ifndef _WIN32
    bool onTerminal = true;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int terminal = name != nullptr ? open(name, O_WRONLY | O_NOCTTY) : -1;
    if (terminal >= 0) {
      dup2(terminal, s.fd);
      onTerminal = (Os().*s.isTerminal)();
      close(terminal);
    }
    if (master >= 0) close(master);
#endif
    dup2(saved, s.fd);
    close(saved);
    EXPECT_FALSE(onFile);
#ifndef _WIN32
    EXPECT_TRUE(onTerminal);
#endif
  }
}

// The file as given: a bare name is not looked for beside the executable
// on POSIX (LoadLibrary's own search looks there first on Win32). What was
// loaded tells its file, and is unloaded again.
TEST(PlatformLibraries, OpenLibraryFileTakesTheFileAsGiven) {
  const std::string beside = Os().ExecutableDirectory() + "/HighSpeedPaths.dll";
  ASSERT_TRUE(Exists(beside)) << beside;
#ifdef _WIN32
  const bool bareFound = true;
#else
  const bool bareFound = false;
#endif
  struct Case {
    const char* label;
    std::string file;
    bool loads;
  };
  const Case cases[] = {
      {"the host library by its path", VORN_LIBRARY_PATH, true},
      {"a library beside the executable by its path", beside, true},
      {"the same by its bare name", "HighSpeedPaths.dll", bareFound},
      {"a file that is not there", "/no/such/vorn/libnothing.so", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    void* library = Os().OpenLibraryFile(c.file.c_str());
    EXPECT_EQ(library != nullptr, c.loads);
    if (library == nullptr) {
      ExpectErrorLine();
      continue;
    }
    Os().CloseLibrary(library);
  }

  void* library = Os().OpenLibraryFile(VORN_LIBRARY_PATH);
  ASSERT_NE(library, nullptr) << Os().LastErrorText();
  void* entry = Os().FindEntry(library, "GetVORNDataAPI_via_Halvex");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Identity(Os().ModuleFileOf(entry)), Identity(VORN_LIBRARY_PATH));
  EXPECT_EQ(Os().FindEntry(library, "NoSuchVornEntry"), nullptr);
  Os().CloseLibrary(library);
}

TEST(PlatformLibraries, ModuleFileOfTellsTheExecutableAndNothingForTheHeap) {
  EXPECT_EQ(Identity(Os().ModuleFileOf(reinterpret_cast<const void*>(&Read))), Identity(Os().ExecutablePath()));
  const auto heap = std::make_unique<int>(0);
  EXPECT_EQ(Os().ModuleFileOf(heap.get()), "");
}

// --- Writing a file whole ----------------------------------------------------

TEST_F(PlatformScratch, ExamineWriteTargetTellsWhatIsReplacedAndWhatIsWrittenInPlace) {
  Write(Path("earlier"), "earlier");
#ifndef _WIN32
  ASSERT_EQ(chmod(Path("earlier").c_str(), 0640), 0);
#endif
  struct Case {
    const char* label;
    std::string path;
    bool replace, exists;
  };
  const Case cases[] = {
      {"nothing there", Path("new"), true, false},
      {"a regular file", Path("earlier"), true, true},
      {"a directory", dir, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    vorn::Platform::WriteTarget target;
    ASSERT_TRUE(Os().ExamineWriteTarget(c.path, target)) << Os().LastErrorText();
    EXPECT_EQ(target.replace, c.replace);
    EXPECT_EQ(target.exists, c.exists);
    if (c.exists) {
      EXPECT_EQ(Identity(target.path), Identity(c.path));
    } else {
      EXPECT_EQ(target.path, c.path);
    }
#ifndef _WIN32
    EXPECT_EQ(target.permissions, c.exists ? 0640u : 0u);
#endif
  }
}

// A temporary beside the file, written, synced and renamed over it: the
// file holds the new text and nothing is left beside it.
TEST_F(PlatformScratch, ATemporaryBesideIsRenamedOverTheFile) {
  const std::string path = Path("out.txt");
  Write(path, "the earlier text");
  std::string created;
  const intptr_t file = Os().CreateFileBeside(path, 0600, created);
  ASSERT_NE(file, -1) << Os().LastErrorText();
  const std::string name = std::filesystem::path(created).filename().string();
  const std::string stem = ".out.txt." + std::to_string(Os().ProcessId()) + ".";
  EXPECT_EQ(name.rfind(stem, 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
  EXPECT_EQ(Identity(std::filesystem::path(created).parent_path().string()), Identity(dir));
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(created.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  EXPECT_TRUE(Os().WriteToFile(file, "new", 3));
  EXPECT_TRUE(Os().SyncFile(file));
  EXPECT_TRUE(Os().CloseFile(file));
  ASSERT_TRUE(Os().RenameOver(created, path)) << Os().LastErrorText();
  EXPECT_EQ(Read(path), "new");
  EXPECT_FALSE(Exists(created));

  // A second temporary has a name of its own; removed, it is gone.
  std::string second;
  const intptr_t again = Os().CreateFileBeside(path, 0, second);
  ASSERT_NE(again, -1);
  EXPECT_NE(second, created);
  EXPECT_TRUE(Os().CloseFile(again));
  EXPECT_TRUE(Os().RemoveFile(second));
  EXPECT_FALSE(Exists(second));
}

TEST_F(PlatformScratch, WhatFailsLeavesNothingAndSaysWhy) {
  std::string created;
  EXPECT_EQ(Os().CreateFileBeside(Path("no/such/dir/out.txt"), 0, created), -1);
  ExpectErrorLine();
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(Os().OpenForWriting(Path("missing")), -1) << "an open for writing in place creates nothing";
  ExpectErrorLine();
  EXPECT_FALSE(Exists(Path("missing")));
  Write(Path("kept"), "kept");
  EXPECT_FALSE(Os().RenameOver(Path("missing"), Path("kept")));
  ExpectErrorLine();
  EXPECT_EQ(Read(Path("kept")), "kept");
  EXPECT_FALSE(Os().RemoveFile(Path("missing")));
  ExpectErrorLine();
}

// In place: not created, not cut short.
TEST_F(PlatformScratch, OpenForWritingKeepsWhatIsThere) {
  const std::string path = Path("in_place");
  Write(path, "abcdef");
  const intptr_t file = Os().OpenForWriting(path);
  ASSERT_NE(file, -1) << Os().LastErrorText();
  EXPECT_TRUE(Os().WriteToFile(file, "XY", 2));
  EXPECT_TRUE(Os().CloseFile(file));
#ifdef _WIN32
  EXPECT_EQ(Read(path), "XYcdef");
#else
  EXPECT_EQ(Read(path), "abcdefXY");
#endif
}

}  // namespace
