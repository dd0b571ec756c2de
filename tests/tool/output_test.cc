// Where the command's output goes: every command that writes a named file
// or standard output, to /dev/full, to a FIFO, to a full file system and to
// a folder it may not write. A failed write keeps the earlier file, says why
// in one line and exits 2; a device or FIFO is written in place and stays
// what it was; a regular file is replaced whole, through its links.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using Args = std::vector<std::string>;

const std::string kDesign = tool::Fixture("diff_base.json");

// A command that writes a file it is given on its command line.
struct FileWriter {
  const char* what;
  Args (*args)(const std::string& target);
};
const FileWriter kFileWriters[] = {
    {"report --output", [](const std::string& t) { return Args{"report", kDesign, "--output", t}; }},
    {"report --stackup-svg", [](const std::string& t) { return Args{"report", kDesign, "--stackup-svg", t}; }},
};

// A command that writes standard output, and its exit when all goes well.
struct StdoutWriter {
  const char* what;
  Args args;
  int exit;
};
std::vector<StdoutWriter> StdoutWriters(const tool::TempDir& scratch) {
  const std::string other = tool::Fixture("stackup.json");
  return {
      {"dump", {"dump", kDesign}, 0},
      {"dump --json", {"dump", kDesign, "--json"}, 0},
      {"dump --jsonl", {"dump", kDesign, "--jsonl"}, 0},
      {"get", {"get", kDesign, "net", "A"}, 0},
      {"get --json", {"get", kDesign, "net", "A", "--json"}, 0},
      {"snapshots", {"snapshots", kDesign}, 0},
      {"snapshots --json", {"snapshots", kDesign, "--json"}, 0},
      {"diff", {"diff", kDesign, other}, 1},
      {"diff --json", {"diff", kDesign, other, "--json"}, 1},
      {"import", {"import", kDesign, "--output", scratch.path() + "/db", "--force"}, 0},
      {"--version", {"--version"}, 0},
      {"help", {"help", "dump"}, 0},
  };
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

mode_t Kind(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::string Reason(int error) { return std::strerror(error); }

// A tmpfs on a folder of the scratch directory for as long as it lives.
class Tmpfs {
 public:
  Tmpfs(const std::string& path, const char* options) : path_(path) {
    mkdir(path.c_str(), 0755);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    if (!mounted_) why_ = "cannot mount a tmpfs here (" + Reason(errno) + "); it needs root";
  }
  ~Tmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  bool MakeReadOnly() { return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Takes the last free block with a file of its own.
  void Fill() {
    const int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

// A FIFO with a reader on the other end that keeps all it reads.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << path_ << ": " << Reason(errno);
    thread_ = std::thread([this] {
      const int fd = open(path_.c_str(), O_RDONLY);
      if (fd >= 0) {
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text_.append(buf, static_cast<size_t>(n));
        close(fd);
      }
      done_ = true;
    });
  }
  ~FifoReader() { Finish(); }
  // What was read. A writer that never came is stood in for, so that the
  // reader always ends.
  const std::string& Finish() {
    while (!done_) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::string path_;
  std::string text_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The one error line and exit 2, and the earlier file as it was.
void ExpectRefused(const tool::Run& run, const std::string& what, const std::string& reason) {
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_EQ(run.err, "vorn: cannot write " + what + ": " + reason + "\n");
}

// The device /dev/full is, made in the scratch folder where that is allowed
// (root, no "nodev"), so that a writer that removes its target takes no
// system file with it.
std::string FullDevice(const tool::TempDir& scratch) {
  const std::string node = scratch.path() + "/full";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    const int fd = open(node.c_str(), O_WRONLY);
    const bool works = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
    if (fd >= 0) close(fd);
    if (works) return node;
  }
  return "/dev/full";
}

TEST(OutputFailure, DevFullIsRefusedAndStaysADevice) {
  tool::TempDir scratch;
  const std::string full = FullDevice(scratch);
  for (const auto& w : kFileWriters) {
    SCOPED_TRACE(w.what);
    ExpectRefused(tool::Vorn(w.args(full)), full, Reason(ENOSPC));
    ASSERT_EQ(Kind(full), static_cast<mode_t>(S_IFCHR)) << "the device itself must stay";
  }
  for (const auto& w : StdoutWriters(scratch)) {
    SCOPED_TRACE(w.what);
    ExpectRefused(tool::Vorn(w.args, "/dev/full"), "standard output", Reason(ENOSPC));
  }
}

TEST(OutputFailure, AFullFileSystemKeepsTheEarlierFile) {
  tool::TempDir scratch;
  Tmpfs disk(scratch.path() + "/small", "size=64k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string earlier = scratch.path() + "/small/earlier.out";
  tool::WriteFile(earlier, "the earlier output\n");
  disk.Fill();
  const std::set<std::string> before = Names(scratch.path() + "/small");
  for (const auto& w : kFileWriters) {
    SCOPED_TRACE(w.what);
    ExpectRefused(tool::Vorn(w.args(earlier)), earlier, Reason(ENOSPC));
    EXPECT_EQ(tool::ReadFile(earlier), "the earlier output\n");
    EXPECT_EQ(Names(scratch.path() + "/small"), before) << "the temporary is removed";
  }
  const std::string out = scratch.path() + "/small/stdout.out";
  for (const auto& w : StdoutWriters(scratch)) {
    SCOPED_TRACE(w.what);
    ExpectRefused(tool::Vorn(w.args, out), "standard output", Reason(ENOSPC));
  }
}

TEST(OutputFailure, AFolderItMayNotWriteKeepsTheEarlierFile) {
  tool::TempDir scratch;
  const std::string folder = scratch.path() + "/locked";
  const std::string earlier = folder + "/earlier.out";
  // Root writes any folder whatever its mode: a read-only file system stops it.
  std::unique_ptr<Tmpfs> disk;
  int reason = EACCES;
  if (geteuid() == 0) {
    disk = std::make_unique<Tmpfs>(folder, "size=1m");
    if (!disk->Mounted()) GTEST_SKIP() << disk->Why();
    tool::WriteFile(earlier, "the earlier output\n");
    ASSERT_TRUE(disk->MakeReadOnly()) << Reason(errno);
    reason = EROFS;
  } else {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    tool::WriteFile(earlier, "the earlier output\n");
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  for (const auto& w : kFileWriters) {
    SCOPED_TRACE(w.what);
    ExpectRefused(tool::Vorn(w.args(earlier)), earlier, Reason(reason));
    EXPECT_EQ(tool::ReadFile(earlier), "the earlier output\n");
    EXPECT_EQ(Names(folder), std::set<std::string>{"earlier.out"});
  }
  if (!disk) chmod(folder.c_str(), 0755);
}

// What each writer writes to a regular file, to compare with.
std::string Expected(const FileWriter& w, const tool::TempDir& scratch) {
  const std::string path = scratch.path() + "/expected";
  const tool::Run run = tool::Vorn(w.args(path));
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const std::string text = tool::ReadFile(path);
  unlink(path.c_str());
  return text;
}

TEST(OutputInPlace, AFifoIsWrittenThroughAndStaysAFifo) {
  tool::TempDir scratch;
  const std::string folder = scratch.path() + "/fifos";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string fifo = folder + "/fifo";
  for (const auto& w : kFileWriters) {
    SCOPED_TRACE(w.what);
    const std::string expected = Expected(w, scratch);
    FifoReader reader(fifo);
    const tool::Run run = tool::Vorn(w.args(fifo));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(reader.Finish(), expected);
    EXPECT_EQ(Kind(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(Names(folder), std::set<std::string>{"fifo"}) << "nothing written beside it";
    unlink(fifo.c_str());
  }
  for (const auto& w : StdoutWriters(scratch)) {
    SCOPED_TRACE(w.what);
    const tool::Run plain = tool::Vorn(w.args);
    FifoReader reader(fifo);
    const tool::Run run = tool::Vorn(w.args, fifo);
    EXPECT_EQ(run.exitCode, w.exit) << run.Describe();
    EXPECT_EQ(reader.Finish(), plain.out);
    unlink(fifo.c_str());
  }
}

// /dev/stdout leads through /proc to whatever standard output is: written
// there in place, even when that is a regular file, never renamed over it.
TEST(OutputInPlace, DevStdoutIsStandardOutputItself) {
  tool::TempDir scratch;
  const std::string captured = scratch.path() + "/captured";
  for (const auto& w : kFileWriters) {
    SCOPED_TRACE(w.what);
    const std::string expected = Expected(w, scratch);
    tool::WriteFile(captured, "");
    struct stat before {}, after {};
    ASSERT_EQ(stat(captured.c_str(), &before), 0);
    const tool::Run run = tool::Vorn(w.args("/dev/stdout"), captured);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(tool::ReadFile(captured), expected);
    ASSERT_EQ(stat(captured.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the shell's file, not one renamed over it";
    EXPECT_EQ(Kind("/dev/stdout"), static_cast<mode_t>(S_IFLNK));
  }
}

TEST(OutputReplaced, ARegularFileIsReplacedWholeThroughItsLinks) {
  tool::TempDir scratch;
  const std::string folder = scratch.path() + "/out";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct Case {
    const char* what;
    const char* written;  // the name given on the command line
    const char* file;     // the file that must hold the output
    mode_t mode;          // what the file was made with, and must keep
    bool link;            // written names a symbolic link to file
  };
  const Case cases[] = {
      {"a new file", "new.out", "new.out", 0, false},
      {"an earlier file, its permissions kept", "earlier.out", "earlier.out", 0640, false},
      {"a link to a file: the file is replaced, the link stays", "link.out", "target.out", 0600, true},
      {"a link to where no file is yet", "dangling.out", "absent.out", 0, true},
  };
  for (const auto& w : kFileWriters) {
    const std::string expected = Expected(w, scratch);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(w.what) + ": " + c.what);
      const std::string written = folder + "/" + c.written, file = folder + "/" + c.file;
      if (c.mode != 0) {
        tool::WriteFile(file, "the earlier output\n");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
      }
      if (c.link) {
        ASSERT_EQ(symlink(c.file, written.c_str()), 0);
      }
      const std::set<std::string> before = [&] {
        std::set<std::string> names = Names(folder);
        names.insert(c.file);
        return names;
      }();
      const tool::Run run = tool::Vorn(w.args(written));
      EXPECT_EQ(run.exitCode, 0) << run.Describe();
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(tool::ReadFile(file), expected);
      EXPECT_EQ(Kind(written), static_cast<mode_t>(c.link ? S_IFLNK : S_IFREG));
      struct stat st {};
      ASSERT_EQ(stat(file.c_str(), &st), 0);
      if (c.mode != 0) {
        EXPECT_EQ(st.st_mode & 0777, c.mode);
      }
      EXPECT_EQ(Names(folder), before) << "no temporary left";
      for (const auto& name : Names(folder)) unlink((folder + "/" + name).c_str());
    }
  }
}

}  // namespace
