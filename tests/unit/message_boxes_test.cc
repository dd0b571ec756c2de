// Each box the utilities show gets its own owner, caption, buttons and icon,
// and the box sink hands exactly those to the platform's message box.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "access/project_file.h"
#include "box_recorder.h"
#include "capture_sink.h"
#include "shared/message_sink.h"
#include "shared/misc_file.h"
#include "shared/misc_string.h"
#include "shared/platform.h"

namespace {

constexpr unsigned kOk = 0x0, kIconError = 0x10, kIconWarning = 0x30, kTaskModal = 0x2000;

TEST(MessageBoxes, EachBoxHasItsOwnerCaptionAndFlags) {
  struct Case {
    const char* name;
    void (*show)();
    void* owner;
    const char* caption;
    unsigned flags;
  };
  const Case cases[] = {
      // The caller's window owns the copy's warnings.
      {"copy", [] { vorn::Misc_File::CopyFileChecked(Window(0x1234), "/no/such/dir/x", "/no/such/file"); },
       Window(0x1234), "Error", kOk | kIconWarning},
      {"copy without an owner", [] { vorn::Misc_File::CopyFileChecked(nullptr, "/no/such/dir/x", "/no/such/file"); },
       nullptr, "Error", kOk | kIconWarning},
      // The viewer's failure: task-modal, owned by the host's main window.
      {"viewer", [] { vorn::Misc_File::DisplaySimulationResult("/r.txt", ""); }, Window(0x5150),
       "Display simulation result", kOk | kIconError | kTaskModal},
      // The loader's: an OK button alone.
      {"loader", [] { vorn::LoadDependentLibrary("Solver", false); }, Window(0x5150), "vorn_halvex", kOk},
  };
  for (const Case& c : cases) {
    Boxes boxes;
    c.show();
    ASSERT_EQ(boxes.recorder.boxes.size(), 1U) << c.name;
    const BoxRecorder::Box& box = boxes.recorder.boxes[0];
    EXPECT_EQ(box.owner, c.owner) << c.name;
    EXPECT_EQ(box.caption, c.caption) << c.name;
    EXPECT_EQ(box.flags, c.flags) << c.name;
  }
}

TEST(MessageBoxesDeathTest, FatalErrorHasNoOwner) {
  EXPECT_EXIT(
      {
        static Boxes boxes;
        boxes.recorder.printBoxes = true;
        vorn::Misc_String::ReportFatalError("d", "Misc_File", 7);
      },
      ::testing::ExitedWithCode(1), "BOX<no owner.FATAL ERROR.16>");
}

TEST(MessageBoxes, LogLinesAndUnshownBoxesGoToStderr) {
  Boxes boxes;
  vorn::ShowMessage("vorn_halvex", "a line for the log", vorn::MessageStyle::Log);
  EXPECT_TRUE(boxes.recorder.boxes.empty());
  // A platform that shows no box (as on POSIX): the text still goes out.
  boxes.recorder.shows = false;
  ::testing::internal::CaptureStderr();
  vorn::ShowMessage("Cap", "shown nowhere else", vorn::MessageStyle::Warning);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes.recorder.boxes.size(), 1U);
  EXPECT_EQ(err, "[warning] Cap: shown nowhere else\n");
}

TEST(MessageBoxes, FlagsOfEachStyle) {
  struct Case {
    vorn::MessageStyle style;
    bool withIcon, taskModal;
    unsigned flags;
  };
  const Case cases[] = {
      {vorn::MessageStyle::Information, true, false, 0x40},  {vorn::MessageStyle::Warning, true, false, 0x30},
      {vorn::MessageStyle::Error, true, false, 0x10},        {vorn::MessageStyle::Error, true, true, 0x2010},
      {vorn::MessageStyle::Error, false, false, 0x0},        {vorn::MessageStyle::Warning, false, true, 0x2000},
  };
  for (const Case& c : cases) {
    vorn::MessageRequest r;
    r.style = c.style;
    r.withIcon = c.withIcon;
    r.taskModal = c.taskModal;
    EXPECT_EQ(vorn::MessageBoxFlags(r), c.flags) << vorn::MessageStyleName(c.style) << c.withIcon << c.taskModal;
  }
}

}  // namespace
