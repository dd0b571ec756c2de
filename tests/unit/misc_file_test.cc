// The file and path helpers, in scratch directories, with messages captured.
#include <gtest/gtest.h>
#ifdef _WIN32
#include "mingw/posix_compat_win32.h"
#else
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture_sink.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

namespace mf = vorn::Misc_File;

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vorn_misc_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
#ifdef _WIN32
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
#else
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
#endif
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text after the extension dot, or "(none)".
std::string Extension(const char* path) {
  const char* dot = mf::FindExtension(path);
  return dot != nullptr ? dot + 1 : "(none)";
}

TEST(MiscFileExtension, FindExtension) {
  struct Case {
    const char* path;
    const char* extension;
  };
  const Case cases[] = {
      {"archive.tar.gz", "gz"}, {".profile", "(none)"}, {"a..b", "(none)"},    {"dir.d\\file", "(none)"},
      {"dir\\.profile", "profile"}, {"dir/x.c", "c"},  {"C:x.txt", "txt"},     {"noext", "(none)"},
      {"", "(none)"},           {"trailing.", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Extension(c.path), c.extension) << c.path;
}

TEST(MiscFileExtension, GetRemoveSetAndMake) {
  char out[8];
  EXPECT_EQ(mf::GetExtension(out, "board.json", 7), 4U);
  EXPECT_STREQ(out, "json");
  EXPECT_EQ(mf::GetExtension(out, "board.longextension", 3), 3U);
  EXPECT_STREQ(out, "lon");
  EXPECT_EQ(mf::GetExtension(out, "board", 7), 0U);
  EXPECT_STREQ(out, "");

  struct Case {
    const char* path;
    const char* extension;
    size_t size;
    const char* result;
  };
  const Case cases[] = {
      {"board.prj", ".json", 32, "board.json"}, {"board", "json", 32, "board.json"},
      {"a.b\\board", "x", 32, "a.b\\board.x"},  {"board.prj", "json", 9, "board.js"},
      {"board", "json", 6, "board"},            {"boards", "json", 7, "boards"} /* full: no room for a dot or an extension */,
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    mf::SetExtension(c.extension, buffer, c.size);
    EXPECT_STREQ(buffer, c.result) << c.path << " + " << c.extension << " in " << c.size;
  }

  char path[] = "dir.d/board.tar.gz";
  mf::RemoveExtension(path);
  EXPECT_STREQ(path, "dir.d/board.tar");
  char made[mf::kMaxPath + 1];
  mf::MakePathWithExtension(made, "C:\\x\\board.prj", "log");
  EXPECT_STREQ(made, "C:\\x\\board.log");
}

TEST(MiscFileExtension, ListsAndArguments) {
  struct Case {
    const char* name;
    const char* list;
    bool caseSensitive;
    bool expected;
  };
  const Case cases[] = {
      {"a.c", "cpp,c", true, false},  // ".cpp" is too long for the name: the search ends
      {"main.c", "h,c", true, true},    {"main.C", "h,c", true, false}, {"main.C", "h,c", false, true},
      {"x.json", " \"dll\". json\t", true, true}, {"", "c", true, false}, {"a.c", "", true, false},
      {"a.c", nullptr, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mf::HasExtensionInList(c.name, c.list, c.caseSensitive), c.expected)
        << c.name << " in " << (c.list ? c.list : "(null)");

  EXPECT_TRUE(mf::HasExtension("board.PRJ", false, "txt", ".prj", nullptr));
  EXPECT_FALSE(mf::HasExtension("board.PRJ", true, "txt", ".prj", nullptr));
  EXPECT_FALSE(mf::HasExtension("board.", false, "", nullptr));
  EXPECT_FALSE(mf::HasExtension("board", false, "prj", nullptr));
}

TEST(MiscFilePaths, CutToDirectory) {
  struct Case {
    const char* path;
    const char* result;
  };
  const Case cases[] = {
      {"C:\\data\\board.prj", "C:\\data"}, {"board.prj", "board"}, {"C:\\a.b\\board", "C:\\a.b"},
      {"/tmp/x/y.z", "/tmp/x"},          {".prj", ".prj"} /* the first character is never examined */,
      {"a.b.c", "a.b"},                  {"", ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    mf::CutToDirectory(buffer);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
}

TEST(MiscFilePaths, AppendBackslash) {
  struct Case {
    const char* path;
    const char* result;
  };
  const Case cases[] = {{"C:\\data", "C:\\data\\"}, {"C:\\data/", "C:\\data\\"}, {"", ""}, {"x\\", "x\\"}};
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    mf::AppendBackslash(buffer);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
}

TEST(MiscFilePaths, CopyNameTail) {
  struct Case {
    const char* path;
    size_t count;
    const char* result;
  };
  const Case cases[] = {
      {"dir\\abc", 10, "abc"}, {"abc", 2, "bc"},  {"C:abc", 10, "abc"}, {"a/b.c", 10, "b.c"},
      {"", 5, ""},             {"abc", 0, ""},    {"x/abcdef", 3, "def"},
      // Dots do not count, but the output never exceeds count and is always
      // an end of the path.
      {"a.b.c.d", 3, "c.d"}, {"a.b.c", 3, "b.c"}, {"d/x.y.z", 4, ".y.z"}, {"....", 2, ".."}, {"a.b", 1, "b"},
  };
  for (const Case& c : cases) {
    char out[32];
    mf::CopyNameTail(c.path, out, c.count);
    EXPECT_STREQ(out, c.result) << c.path << " " << c.count;
  }
}

TEST(MiscFilePaths, RelativeAndSame) {
  struct Case {
    const char* path;
    bool relative;
  };
  const Case cases[] = {{"C:\\x", false}, {"\\\\server\\share", false}, {"\\x", true}, {"x\\y", true},
                        {"", true},       {nullptr, true},              {"1:x", true}, {"/abs", true}};
  for (const Case& c : cases) EXPECT_EQ(mf::IsRelativePath(c.path), c.relative) << (c.path ? c.path : "(null)");

  EXPECT_TRUE(mf::IsSamePath("C:\\Data/Board.PRJ", "c:/data\\board.prj"));
  EXPECT_FALSE(mf::IsSamePath("C:\\data", "C:\\data\\"));
  EXPECT_FALSE(mf::IsSamePath("a", nullptr));
}

TEST(MiscFileText, ReplaceInvalidFileNameChars) {
  struct Case {
    const char* text;
    char replacement;
    const char* result;
  };
  const Case cases[] = {
      {"a:b?c", '_', "a_b_c"},  {"a:b?c", 0, "abc"}, {"\"/\\[]:;=,?*<>|", '-', "--------------"},
      {"ok name.txt", '_', "ok name.txt"}, {"a|b", static_cast<char>(0xE9), "ab"} /* not above 0: removed */,
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.text);
    mf::ReplaceInvalidFileNameChars(buffer, c.replacement);
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
  EXPECT_EXIT(mf::ReplaceInvalidFileNameChars(nullptr, '_'), ::testing::ExitedWithCode(1), "File:Misc_File ");
}

TEST(MiscFileText, ReadTextLineWithAShortBuffer) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::pair<bool, std::string>> calls;  // (at end, line)
  };
  const Case cases[] = {
      {"long line then a last line with a break", "0123456789ABC\nnext\n",
       {{false, "012345678"}, {false, "next"}, {true, ""}}},
      {"last line without a break", "0123456789ABC\nnext", {{false, "012345678"}, {true, "next"}}},
      {"long last line", "0123456789ABC", {{true, "012345678"}}},
      {"empty stream", "", {{true, ""}}},
      {"empty lines", "\n\n", {{false, ""}, {false, ""}, {true, ""}}},
      {"very long line", std::string(2000, 'x') + "\nend\n", {{false, std::string(9, 'x')}, {false, "end"}}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    for (const auto& [atEnd, line] : c.calls) {
      char buffer[10];
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(mf::ReadTextLine(in, buffer, sizeof buffer), atEnd) << c.name;
      EXPECT_EQ(std::string(buffer), line) << c.name;
    }
  }
}

TEST(MiscFileFiles, ExistenceSizesAndFinding) {
  TempDir dir;
  Write(dir / "data.bin", std::string(1234, 'z'));
  EXPECT_TRUE(mf::IsExistingFile((dir / "data.bin").c_str()));
  EXPECT_FALSE(mf::IsExistingDirectory((dir / "data.bin").c_str()));
  EXPECT_TRUE(mf::IsExistingDirectory(dir.path().c_str()));
  EXPECT_FALSE(mf::IsExistingFile(dir.path().c_str()));
  EXPECT_FALSE(mf::IsExistingFile((dir / "missing").c_str()));
  // Windows separators reach the same file.
  EXPECT_TRUE(mf::IsExistingFile((dir.path() + "\\data.bin").c_str()));

  EXPECT_EQ(mf::GetFileSizeByName((dir / "data.bin").c_str()), 1234U);
  EXPECT_EQ(mf::GetFileSizeByName((dir / "*.bin").c_str()), 1234U);
  EXPECT_EQ(mf::GetFileSizeByName((dir / "*.none").c_str()), 0U);
  mf::FileFindData found;
  ASSERT_TRUE(mf::GetFileFindData((dir / "d?ta.*").c_str(), &found));
  EXPECT_STREQ(found.fileName, "data.bin");
  EXPECT_EQ(found.fileSize, 1234U);
  EXPECT_FALSE(mf::GetFileFindData((dir / "x*").c_str(), &found));
  EXPECT_EXIT(mf::GetFileSizeByName(nullptr), ::testing::ExitedWithCode(1), "File:Misc_File ");
  EXPECT_EXIT(mf::GetFileFindData("x", nullptr), ::testing::ExitedWithCode(1), "File:Misc_File ");
}

TEST(MiscFileFiles, FreeDiskSpaceRestoresTheDirectory) {
  TempDir dir;
  Write(dir / "f.txt", "x");
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_GT(mf::GetFreeDiskSpace((dir / "f.txt").c_str()), 0U);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(mf::GetFreeDiskSpace((dir / "nowhere/f.txt").c_str()), 0U);
}

TEST(MiscFileFiles, WriteTextToFile) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
#ifdef _WIN32
  // A Windows file is written through its handle.
  EXPECT_TRUE(mf::WriteTextToFile("hello", _get_osfhandle(fileno(f))));
#else
  EXPECT_TRUE(mf::WriteTextToFile("hello", fileno(f)));
#endif
  std::fclose(f);
  EXPECT_EQ(Read(path), "hello");
  EXPECT_FALSE(mf::WriteTextToFile("x", -1));
  EXPECT_FALSE(mf::GetLastErrorText().empty());
}

TEST(MiscFileCopy, CopiesAndReplaces) {
  TempDir dir;
  CaptureSink sink;
  std::string big(40000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Write(dir / "src", big);
  Write(dir / "dst", "old contents that are longer than nothing");
  EXPECT_TRUE(mf::CopyFileChecked(nullptr, (dir / "dst").c_str(), (dir / "src").c_str()));
  EXPECT_EQ(Read(dir / "dst"), big);
  EXPECT_TRUE(sink.messages.empty());
}

TEST(MiscFileCopy, FailuresAreShown) {
  TempDir dir;
  Write(dir / "src", "data");
  Write(dir / "dst", "keep me");
  struct Case {
    const char* name;
    std::string destination, source, message;
    bool destinationKept;
  };
  const std::string missing = dir / "missing";
  const std::string noDir = dir / "no/such/dir/file";
  const Case cases[] = {
      {"missing source", dir / "dst", missing, "Unable to open source file: " + missing + "\nCannot copy file!", true},
      {"destination cannot be created", noDir, dir / "src",
       "Unable to create destination file: " + noDir + "\nCannot copy file!", true},
  };
  for (const Case& c : cases) {
    CaptureSink sink;
    EXPECT_FALSE(mf::CopyFileChecked(nullptr, c.destination.c_str(), c.source.c_str())) << c.name;
    ASSERT_EQ(sink.messages.size(), 1U) << c.name;
    EXPECT_EQ(sink.messages[0].caption, "Error");
    EXPECT_EQ(sink.messages[0].text, c.message);
    EXPECT_EQ(sink.messages[0].style, vorn::MessageStyle::Warning);
    EXPECT_EQ(Read(dir / "dst"), "keep me") << c.name;
  }
}

// A file copied onto itself under another name would be emptied: refused,
// in a box owned by the caller's window, the file untouched.
TEST(MiscFileCopy, SameFileUnderAnyNameIsRefused) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "sub");
  const std::string file = dir / "src";
  Write(file, "precious");
  std::error_code failed;
  fs::create_hard_link(file, dir / "hard", failed);
  const bool hardLink = !failed;
  fs::create_symlink(file, dir / "soft", failed);
  const bool symlink = !failed;
  struct Case {
    const char* name;
    std::string destination;
    bool available;
  };
  const Case cases[] = {
      {"same path", file, true},
      {"dot component", dir.path() + "/./src", true},
      {"parent component", dir.path() + "/sub/../src", true},
      {"doubled separator", dir.path() + "//src", true},
      {"hard link", dir / "hard", hardLink},
      {"symbolic link", dir / "soft", symlink},
  };
  void* owner = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));
  for (const Case& c : cases) {
    if (!c.available) continue;
    CaptureSink sink;
    EXPECT_FALSE(mf::CopyFileChecked(owner, c.destination.c_str(), file.c_str())) << c.name;
    EXPECT_EQ(Read(file), "precious") << c.name;
    ASSERT_EQ(sink.messages.size(), 1U) << c.name;
    EXPECT_EQ(sink.messages[0].caption, "Error");
    EXPECT_EQ(sink.messages[0].text, "Source and destination are the same file: " + file + "\nCannot copy file!");
    EXPECT_EQ(sink.messages[0].owner, vorn::MessageOwner::Given);
    EXPECT_EQ(sink.messages[0].ownerWindow, owner);
    EXPECT_EQ(sink.messages[0].flags, 0x30U) << "MB_OK | MB_ICONWARNING";
  }
}

// Where the file system cannot tell identities, the normalised paths decide.
class NoIdentities final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  bool ReadFileIdentity(const char*, FileIdentity&) override { return false; }
};

TEST(MiscFileCopy, SamePathWithoutIdentities) {
  TempDir dir;
  Write(dir / "src", "precious");
  NoIdentities platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  struct Case {
    std::string destination;
    bool refused;
  };
  const Case cases[] = {
      {dir.path() + "/./src", true},     {dir.path() + "/x/../src", true}, {dir.path() + "\\src", true},
      {dir.path() + "/other", false},    {dir.path() + "/SRC", vorn::Platform::Default()->NamesIgnoreCase()},     {dir.path() + "/./other", false},
  };
  for (const Case& c : cases) {
    CaptureSink sink;
    EXPECT_EQ(mf::CopyFileChecked(nullptr, c.destination.c_str(), (dir / "src").c_str()), !c.refused) << c.destination;
    EXPECT_EQ(sink.messages.size(), c.refused ? 1U : 0U) << c.destination;
  }
  vorn::Platform::SetCurrent(previous);
  EXPECT_EQ(Read(dir / "src"), "precious");
}

TEST(MiscFileCopy, FullDiskIsShownWithTheDirectory) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  Write(dir / "src", std::string(100000, 'a'));
  CaptureSink sink;
  EXPECT_FALSE(mf::CopyFileChecked(nullptr, "/dev/full", (dir / "src").c_str()));
  ASSERT_EQ(sink.messages.size(), 1U);
  EXPECT_EQ(sink.messages[0].text, "Not enough disk space!\npath= /dev\nCannot copy file!");
}

// A platform whose version resources and module names a test chooses.
class VersionPlatform final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  bool ReadVersionInfo(const char*, VersionInfo& out) override {
    out = info;
    return present;
  }
  std::string ModuleFileName(void*) override { return "/lib/module.so"; }
  VersionInfo info;
  bool present = true;
};

TEST(MiscFileVersion, FixedBlockAndProductText) {
  VersionPlatform platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  struct Case {
    const char* name;
    bool present, fixed, hasBlock;
    const char* text;
    int result;
    int numbers[4];
  };
  const Case cases[] = {
      {"text with commas", true, false, false, "1,2,3,4", 4, {1, 2, 3, 4}},
      {"text with dots", true, false, false, "1.2.3.4", 1, {1, -1, -1, -1}},
      {"no text", true, false, false, "", 0, {-1, -1, -1, -1}},
      {"no version at all", false, false, false, "1,2,3,4", 0, {-1, -1, -1, -1}},
      {"fixed block", true, true, true, "", 1, {5, 6, 7, 8}},
      {"no fixed block", true, true, false, "1,2,3,4", 0, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    platform.present = c.present;
    platform.info = {};
    platform.info.hasFixedBlock = c.hasBlock;
    platform.info.mostSignificant = (5U << 16) | 6U;
    platform.info.leastSignificant = (7U << 16) | 8U;
    platform.info.productVersion = c.text;
    int n[4] = {-1, -1, -1, -1};
    EXPECT_EQ(mf::GetFileVersion("x.dll", c.fixed, n[0], n[1], n[2], n[3]), c.result) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n[i], c.numbers[i]) << c.name << " number " << i;
  }
  int a = 0, b = 0, c = 0, d = 0;
  platform.info.productVersion = "9,8,7,6";
  platform.present = true;
  EXPECT_EQ(mf::GetModuleVersion(&platform, false, a, b, c, d), 4);
  vorn::Platform::SetCurrent(previous);
  // This system's own files carry no version: 0.
  EXPECT_EQ(mf::GetFileVersion("/bin/sh", false, a, b, c, d), 0);
}

TEST(MiscFileLibrary, LoadingAndFunctions) {
  try {
    mf::LibraryHandle missing("no_such_library_here.so", false);
    ADD_FAILURE() << "a missing library loaded";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Failed to load library no_such_library_here.so: \n", 0), 0U) << e.what();
  }
  // The stand-in path library lies beside the test executable.
  mf::LibraryHandle beside("HighSpeedPaths.dll", true);
  EXPECT_TRUE(beside.IsLoaded());
  EXPECT_NE(beside.GetFunction("GetHighSpeedPathsFactory"), nullptr);
  try {
    beside.GetFunction("NoSuchFunction");
    ADD_FAILURE() << "a missing function was found";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Failed to get function 'NoSuchFunction' by name: \n", 0), 0U) << e.what();
  }
}

TEST(MiscFileProcess, ExecutableDirectory) {
  const std::string with = mf::GetExecutableDirectory(true);
  const std::string without = mf::GetExecutableDirectory(false);
  ASSERT_FALSE(without.empty());
#ifdef _WIN32
  EXPECT_EQ(with, without + "\\");
  EXPECT_TRUE(mf::IsExistingFile((with + "vorn_unit_tests.exe").c_str()));
#else
  EXPECT_EQ(with, without + "/");
  EXPECT_TRUE(mf::IsExistingFile((with + "vorn_unit_tests").c_str()));
#endif
}

}  // namespace
