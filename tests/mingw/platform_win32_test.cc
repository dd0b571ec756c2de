// The Win32 platform against the real services: file attributes, version
// resources of real DLLs, the system's error texts, the library loader, UTC
// time and the environment.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "mingw/posix_compat_win32.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

namespace mf = vorn::Misc_File;

namespace {

vorn::Platform& Os() { return *vorn::Platform::Default(); }

std::string SystemText(DWORD code) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0x400, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = text != nullptr ? text : "";
  if (text != nullptr) LocalFree(text);
  return result;
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_win32_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Path(const std::string& name) const { return dir + "\\" + name; }
  std::string dir;
};

TEST_F(Scratch, FileAttributes) {
  std::ofstream(Path("plain.txt")) << "x";
  std::ofstream(Path("offline.txt")) << "x";
  const bool offlineKept = SetFileAttributesA(Path("offline.txt").c_str(), FILE_ATTRIBUTE_OFFLINE) &&
                           (GetFileAttributesA(Path("offline.txt").c_str()) & FILE_ATTRIBUTE_OFFLINE) != 0;
  struct Case {
    const char* name;
    std::string path;
    bool file, directory;
  };
  const Case cases[] = {
      {"file", Path("plain.txt"), true, false},
      {"file with '/'", dir + "/plain.txt", true, false},
      {"directory", dir, false, true},
      {"directory with a final separator", dir + "\\", false, true},
      {"missing", Path("missing.txt"), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mf::IsExistingFile(c.path.c_str()), c.file) << c.name;
    EXPECT_EQ(mf::IsExistingDirectory(c.path.c_str()), c.directory) << c.name;
  }
  // The data of an offline file is not at hand: it is no existing file.
  if (offlineKept) {
    EXPECT_FALSE(mf::IsExistingFile(Path("offline.txt").c_str()));
    vorn::Platform::FileAttributes a;
    ASSERT_TRUE(Os().ReadFileAttributes(Path("offline.txt").c_str(), a));
    EXPECT_TRUE(a.offline);
  }
  // A failure leaves the system's own text.
  vorn::Platform::FileAttributes a;
  EXPECT_FALSE(Os().ReadFileAttributes(Path("missing.txt").c_str(), a));
  EXPECT_EQ(mf::GetLastErrorText(), SystemText(ERROR_FILE_NOT_FOUND));
}

TEST_F(Scratch, FindFirstMatchReportsSizeAndKind) {
  std::ofstream(Path("big.bin"), std::ios::binary) << std::string(70000, 'b');
  std::filesystem::create_directory(Path("sub.d"));
  mf::FileFindData found;
  ASSERT_TRUE(mf::GetFileFindData(Path("b*.bin").c_str(), &found));
  EXPECT_STREQ(found.fileName, "big.bin");
  EXPECT_EQ(found.fileSize, 70000U);
  EXPECT_FALSE(found.directory);
  ASSERT_TRUE(mf::GetFileFindData(Path("*.d").c_str(), &found));
  EXPECT_STREQ(found.fileName, "sub.d");
  EXPECT_TRUE(found.directory);
  EXPECT_EQ(mf::GetFileSizeByName(Path("*.none").c_str()), 0U);
}

// The DLL under test carries the project's version in both forms; the path
// library stand-in carries none.
TEST(VersionWin32, RealDllsInBothModes) {
  const std::string stub = mf::GetExecutableDirectory(true) + "HighSpeedPaths.dll";
  struct Case {
    const char* name;
    std::string path;
    bool fixed;
    int result;
    int numbers[4];
  };
  const Case cases[] = {
      {"fixed block", VORN_LIBRARY_PATH, true, 1, {VORN_VERSION_MAJOR, VORN_VERSION_MINOR, VORN_VERSION_PATCH, 0}},
      {"product text", VORN_LIBRARY_PATH, false, 4, {VORN_VERSION_MAJOR, VORN_VERSION_MINOR, VORN_VERSION_PATCH, 0}},
      {"no resource, fixed", stub, true, 0, {-1, -1, -1, -1}},
      {"no resource, text", stub, false, 0, {-1, -1, -1, -1}},
      {"missing file", "C:\\no\\such\\file.dll", true, 0, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    int n[4] = {-1, -1, -1, -1};
    EXPECT_EQ(mf::GetFileVersion(c.path.c_str(), c.fixed, n[0], n[1], n[2], n[3]), c.result) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n[i], c.numbers[i]) << c.name << " number " << i;
  }

  HMODULE module = LoadLibraryA(VORN_LIBRARY_PATH);
  ASSERT_NE(module, nullptr);
  for (bool fixed : {true, false}) {
    int n[4] = {-1, -1, -1, -1};
    EXPECT_EQ(mf::GetModuleVersion(module, fixed, n[0], n[1], n[2], n[3]), fixed ? 1 : 4);
    EXPECT_EQ(n[0], VORN_VERSION_MAJOR);
    EXPECT_EQ(n[1], VORN_VERSION_MINOR);
    EXPECT_EQ(n[2], VORN_VERSION_PATCH);
    EXPECT_EQ(n[3], 0);
  }
  // A system DLL has a fixed block of its own.
  int major = -1, minor = -1, release = -1, build = -1;
  EXPECT_EQ(mf::GetModuleVersion(GetModuleHandleA("kernel32.dll"), true, major, minor, release, build), 1);
  EXPECT_GT(major, 0);
}

TEST(LibraryHandleWin32, LoadsBesideTheExecutableAndExplainsFailures) {
  mf::LibraryHandle stub("HighSpeedPaths.dll", true);
  EXPECT_TRUE(stub.IsLoaded());
  EXPECT_NE(stub.GetFunction("GetHighSpeedPathsFactory"), nullptr);
  try {
    stub.GetFunction("NoSuchEntry");
    ADD_FAILURE() << "no exception for a missing entry";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to get function 'NoSuchEntry' by name: \n" + SystemText(ERROR_PROC_NOT_FOUND));
  }
  const std::string missing = mf::GetExecutableDirectory(true) + "NoSuchLibrary.dll";
  try {
    mf::LibraryHandle none("NoSuchLibrary.dll", true);
    ADD_FAILURE() << "no exception for a missing library";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to load library " + missing + ": \n" + SystemText(ERROR_MOD_NOT_FOUND));
  }
}

TEST(PlatformWin32, ExecutableTimeAndEnvironment) {
  char exe[MAX_PATH + 1];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0U);
  EXPECT_EQ(Os().ExecutablePath(), exe);
  const std::string dir = mf::GetExecutableDirectory(true);
  EXPECT_EQ(dir + "vorn_unit_tests.exe", exe);
  EXPECT_EQ(dir.back(), '\\');

  EXPECT_LE(std::llabs(Os().UtcSeconds() - static_cast<int64_t>(std::time(nullptr))), 5);
  EXPECT_EQ(Os().FormatUtc(86400LL * 365 + 3723, "%Y-%m-%d %H:%M:%S"), "1971-01-01 01:02:03");
  EXPECT_EQ(Os().FormatUtc(4102444800LL, "%Y"), "2100");  // past 2038

  std::string value = "untouched";
  SetEnvironmentVariableA("VORN_WIN32_TEST", "a;b");
  EXPECT_TRUE(Os().ReadEnvironment("VORN_WIN32_TEST", value));
  EXPECT_EQ(value, "a;b");
  const std::string longValue(5000, 'v');
  SetEnvironmentVariableA("VORN_WIN32_TEST", longValue.c_str());
  EXPECT_TRUE(Os().ReadEnvironment("VORN_WIN32_TEST", value));
  EXPECT_EQ(value, longValue);
  SetEnvironmentVariableA("VORN_WIN32_TEST", nullptr);
  EXPECT_FALSE(Os().ReadEnvironment("VORN_WIN32_TEST", value));
  EXPECT_EQ(Os().PathListSeparator(), ';');
  EXPECT_EQ(Os().NativePath("a/b\\c/"), "a\\b\\c\\");
}

}  // namespace
