// Handing a result file to the viewer, with a stand-in viewer built beside
// the tests. The hand-over block has one name for the whole machine, so the
// cases run in order inside one test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "capture_sink.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

extern char** environ;

namespace {

constexpr const char* kBlock = "/Plox<->Quorlith File Mapping";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits up to five seconds for pred.
template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class NoViewerHere final : public vorn::Platform {
 public:
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  std::string ExecutablePath() override { return "/nonexistent/viewer/dir/host"; }
};

TEST(Viewer, ToldStartedOrReported) {
  char pattern[] = "/tmp/vorn_viewer_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string log = dir + "/viewer.log";
  setenv("VORN_TEST_VIEWER_LOG", log.c_str(), 1);

  shm_unlink(kBlock);
  const int fd = shm_open(kBlock, O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(ftruncate(fd, 265), 0);
  auto* block = static_cast<unsigned char*>(mmap(nullptr, 265, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  close(fd);
  ASSERT_NE(block, MAP_FAILED);

  // A running viewer is told through the block.
  const std::string viewer = vorn::Misc_File::GetExecutableDirectory(true) + "Quorlith.exe";
  char* argv[] = {const_cast<char*>(viewer.c_str()), const_cast<char*>("--serve"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, viewer.c_str(), nullptr, nullptr, argv, environ), 0);
  uint32_t id = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::memcpy(&id, block, sizeof id);
    return id == static_cast<uint32_t>(pid);
  }));
  EXPECT_TRUE(vorn::Misc_File::DisplaySimulationResult("/results/run1.csv", "-x"));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(log), "told /results/run1.csv\n");

  // The block names a viewer that is gone: a new one is started with the
  // path and the further arguments.
  std::remove(log.c_str());
  EXPECT_TRUE(vorn::Misc_File::DisplaySimulationResult("/results/run 2.csv", "--flag \"two words\""));
  EXPECT_STREQ(reinterpret_cast<const char*>(block + 4), "/results/run 2.csv");
  EXPECT_TRUE(WaitFor([&] { return !ReadAll(log).empty(); }));
  EXPECT_EQ(ReadAll(log), "started [/results/run 2.csv] [--flag] [two words]\n");

  munmap(block, 265);
  shm_unlink(kBlock);

  // No block and no viewer to start: the reason is shown.
  NoViewerHere platform;
  vorn::Platform* previous = vorn::Platform::SetCurrent(&platform);
  CaptureSink sink;
  EXPECT_FALSE(vorn::Misc_File::DisplaySimulationResult("/results/run3.csv", ""));
  vorn::Platform::SetCurrent(previous);
  ASSERT_EQ(sink.messages.size(), 1U);
  EXPECT_EQ(sink.messages[0].caption, "Display simulation result");
  EXPECT_EQ(sink.messages[0].style, vorn::MessageStyle::Error);
  EXPECT_EQ(sink.messages[0].text, std::strerror(ENOENT));

  unsetenv("VORN_TEST_VIEWER_LOG");
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
