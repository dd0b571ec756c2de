// Message boxes on Windows: shown by default, each with the flags its
// caller gives, and sent to stderr with VORN_MESSAGE_BOXES=0 (as this test
// run itself is). The boxes are recorded by a stand-in platform, never
// shown; the real main-window lookup and file identities are the system's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mingw/posix_compat_win32.h"
#include "shared/misc_file.h"
#include "unit/box_recorder.h"

namespace {

// VORN_MESSAGE_BOXES for one scope (null: unset).
class BoxSetting {
 public:
  explicit BoxSetting(const char* value) {
    const char* now = std::getenv("VORN_MESSAGE_BOXES");
    had_ = now != nullptr;
    if (had_) saved_ = now;
    if (value != nullptr) {
      setenv("VORN_MESSAGE_BOXES", value, 1);
    } else {
      unsetenv("VORN_MESSAGE_BOXES");
    }
  }
  ~BoxSetting() {
    if (had_) {
      setenv("VORN_MESSAGE_BOXES", saved_.c_str(), 1);
    } else {
      unsetenv("VORN_MESSAGE_BOXES");
    }
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST(MessageBoxesWin32, ShownByDefaultWithTheCallersFlags) {
  struct Case {
    const char* setting;  // null: unset
    bool box;
  };
  const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false}};
  for (const Case& c : cases) {
    BoxSetting setting(c.setting);
    BoxRecorder recorder;
    vorn::Platform* previous = vorn::Platform::SetCurrent(&recorder);
    ::testing::internal::CaptureStderr();
    vorn::Misc_File::CopyFileChecked(Window(0x4321), "C:\\no\\such\\dir\\x", "C:\\no\\such\\file");
    const std::string err = ::testing::internal::GetCapturedStderr();
    vorn::Platform::SetCurrent(previous);
    const std::string name = c.setting != nullptr ? c.setting : "(unset)";
    if (c.box) {
      ASSERT_EQ(recorder.boxes.size(), 1U) << name;
      EXPECT_EQ(recorder.boxes[0].owner, Window(0x4321)) << name;
      EXPECT_EQ(recorder.boxes[0].caption, "Error") << name;
      EXPECT_EQ(recorder.boxes[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING)) << name;
      EXPECT_EQ(err, "") << name;
    } else {
      EXPECT_TRUE(recorder.boxes.empty()) << name;
      EXPECT_EQ(err.rfind("[warning] Error: Unable to open source file: C:\\no\\such\\file", 0), 0U) << err;
    }
  }
}

// The flags the sink computes are the Win32 ones.
TEST(MessageBoxesWin32, FlagsAreTheSystemsValues) {
  vorn::MessageRequest r;
  r.style = vorn::MessageStyle::Error;
  r.taskModal = true;
  EXPECT_EQ(vorn::MessageBoxFlags(r), static_cast<unsigned>(MB_OK | MB_ICONERROR | MB_TASKMODAL));
  r.style = vorn::MessageStyle::Information;
  r.taskModal = false;
  EXPECT_EQ(vorn::MessageBoxFlags(r), static_cast<unsigned>(MB_ICONINFORMATION));
}

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

// The host's main window: its first visible window that nothing owns.
TEST(MessageBoxesWin32, MainWindowIsTheHostsVisibleTopWindow) {
  vorn::Platform& os = *vorn::Platform::Default();
  EXPECT_EQ(os.MainWindow(), nullptr) << "a test program has no window of its own";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainWindow;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "vorn_main_window_test";
  RegisterClassA(&wc);
  HWND hidden = CreateWindowExA(0, wc.lpszClassName, "hidden", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(os.MainWindow(), nullptr) << "a hidden window is no main window";
  HWND main = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(os.MainWindow(), reinterpret_cast<void*>(main));
  DestroyWindow(main);
  DestroyWindow(hidden);
}

TEST(MessageBoxesWin32, FileIdentityOfTwoNames) {
  char pattern[] = "/tmp/vorn_identity_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/a") << "a";
  std::ofstream(dir + "/b") << "b";
  vorn::Platform& os = *vorn::Platform::Default();
  vorn::Platform::FileIdentity a, a2, b;
  ASSERT_TRUE(os.ReadFileIdentity((dir + "/a").c_str(), a));
  ASSERT_TRUE(os.ReadFileIdentity((dir + "\\.\\a").c_str(), a2));
  ASSERT_TRUE(os.ReadFileIdentity((dir + "/b").c_str(), b));
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(os.ReadFileIdentity((dir + "/missing").c_str(), b));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
