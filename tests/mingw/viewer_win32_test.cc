// Handing a result file to the viewer on Windows: a named file mapping, a
// real window of the stand-in viewer (Quorlith.exe beside the tests) told
// with PostMessageA, and ShellExecuteExA starting a new viewer. The block has
// one name for the whole session, so the cases run in order in one test.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mingw/posix_compat_win32.h"
#include "unit/capture_sink.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

namespace {

constexpr const char* kBlock = "Plox<->Quorlith File Mapping";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

std::string SystemText(DWORD code) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0x400, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = text != nullptr ? text : "";
  if (text != nullptr) LocalFree(text);
  return result;
}

class NoViewerHere final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  std::string ExecutablePath() override { return "C:\\nonexistent\\viewer\\dir\\host.exe"; }
};

TEST(ViewerWin32, ToldStartedOrReported) {
  char pattern[] = "/tmp/vorn_viewer_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string log = dir + "/viewer.log";
  setenv("VORN_TEST_VIEWER_LOG", log.c_str(), 1);

  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 265, kBlock);
  ASSERT_NE(mapping, nullptr) << GetLastError();
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another viewer block is in use";
  auto* block = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 265));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0, 265);

  // A running viewer's window is told through the block.
  const std::string viewer = vorn::Misc_File::GetExecutableDirectory(true) + "Quorlith.exe";
  std::string commandLine = "\"" + viewer + "\" --serve";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(viewer.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
      << GetLastError();
  uint32_t id = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::memcpy(&id, block, sizeof id);
    return id != 0;
  }));
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(vorn::Misc_File::DisplaySimulationResult("C:\\results\\run1.csv", "-x"));
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(exitCode, 0U) << "3: the viewer gave up waiting for the message";
  EXPECT_EQ(ReadAll(log), "told C:\\results\\run1.csv\n");

  // The block names a window that is gone: a new viewer is started with the
  // path and the further arguments.
  EXPECT_FALSE(IsWindow(window));
  std::remove(log.c_str());
  EXPECT_TRUE(vorn::Misc_File::DisplaySimulationResult("C:\\results\\run 2.csv", "--flag \"two words\""));
  EXPECT_STREQ(reinterpret_cast<const char*>(block + 4), "C:\\results\\run 2.csv");
  EXPECT_TRUE(WaitFor([&] { return !ReadAll(log).empty(); }));
  EXPECT_EQ(ReadAll(log), "started [C:\\results\\run 2.csv] [--flag] [two words]\n");

  UnmapViewOfFile(block);
  CloseHandle(mapping);

  // No block and no viewer to start: the system's reason is shown.
  NoViewerHere platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  CaptureSink sink;
  EXPECT_FALSE(vorn::Misc_File::DisplaySimulationResult("C:\\results\\run3.csv", ""));
  vorn::Platform::SetCurrent(previous);
  ASSERT_EQ(sink.messages.size(), 1U);
  EXPECT_EQ(sink.messages[0].caption, "Display simulation result");
  EXPECT_EQ(sink.messages[0].style, vorn::MessageStyle::Error);
  EXPECT_FALSE(sink.messages[0].text.empty());
  EXPECT_TRUE(sink.messages[0].text == SystemText(ERROR_FILE_NOT_FOUND) ||
              sink.messages[0].text == SystemText(ERROR_PATH_NOT_FOUND))
      << sink.messages[0].text;

  unsetenv("VORN_TEST_VIEWER_LOG");
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
