// The platform on POSIX systems. Where a Win32 service has no exact twin the
// nearest one stands in, as each operation says.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_PLATFORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_PLATFORM_SANITIZED 1
#endif
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shared/platform.h"

extern char** environ;

namespace vorn {
namespace {

// The last failure of this thread: an errno value, or a library loader's own
// text (dlerror), which has no errno.
thread_local int t_errno = 0;
thread_local std::string t_loaderError;

void Fail(int code) {
  t_errno = code;
  t_loaderError.clear();
}

class PosixSharedMemory final : public Platform::SharedMemory {
 public:
  PosixSharedMemory(void* data, size_t size) : data_(data), size_(size) {}
  ~PosixSharedMemory() override { munmap(data_, size_); }
  unsigned char* Data() override { return static_cast<unsigned char*>(data_); }

 private:
  void* data_;
  size_t size_;
};

class PosixMappedFile final : public Platform::MappedFile {
 public:
  PosixMappedFile(void* data, size_t size) : data_(data), size_(size) {}
  ~PosixMappedFile() override { munmap(data_, size_); }
  const unsigned char* Data() const override { return static_cast<const unsigned char*>(data_); }
  size_t Size() const override { return size_; }

 private:
  void* data_;
  size_t size_;
};

// The directory part of a path ("." when it has none) and its last component.
void SplitLast(const std::string& path, std::string& directory, std::string& last) {
  const size_t slash = path.find_last_of('/');
  directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  last = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary's name is the file's, cut to stay well inside any name limit.
std::string TemporaryStem(const std::string& directory, const std::string& last, unsigned long pid) {
  return directory + "." + last.substr(0, 100) + "." + std::to_string(pid) + ".";
}

std::atomic<unsigned> g_temporaries{0};

class PosixPlatform final : public Platform {
 public:
  int64_t UtcSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }

  std::string FormatUtc(int64_t seconds, const char* format) override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return {};
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
  }

  [[noreturn]] void Exit(int code) override {
    std::fflush(nullptr);
    std::exit(code);
  }

  std::string LastErrorText() override {
    if (!t_loaderError.empty()) return t_loaderError;
    if (t_errno == 0) return {};
    char buf[256];
    // GNU strerror_r may return its own text instead of filling buf.
    const char* text = strerror_r(t_errno, buf, sizeof buf);
    return text != nullptr ? text : "";
  }

  std::string LastErrorLine() override {
    const std::string text = LastErrorText();
    return text.empty() ? "unknown error" : text;
  }

  void SetLastErrorInvalidHandle() override { Fail(EBADF); }

  bool ReadEnvironment(const char* name, std::string& value) override {
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    value = v;
    return true;
  }

  bool WriteEnvironment(const char* name, const char* value) override {
    if (setenv(name, value, 1) == 0) return true;
    Fail(errno);
    return false;
  }

  char PathListSeparator() override { return ':'; }

  std::string CurrentDirectory() override {
    std::string buf(256, '\0');
    while (getcwd(&buf[0], buf.size()) == nullptr) {
      if (errno != ERANGE) {
        Fail(errno);
        return {};
      }
      buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
  }

  bool ChangeDirectory(const char* path) override {
    if (chdir(NativePath(path).c_str()) == 0) return true;
    Fail(errno);
    return false;
  }

  // /proc/self/exe stands for the module file name of the executable.
  std::string ExecutablePath() override {
    std::string buf(256, '\0');
    for (;;) {
      const ssize_t n = readlink("/proc/self/exe", &buf[0], buf.size());
      if (n < 0) {
        Fail(errno);
        return {};
      }
      if (static_cast<size_t>(n) < buf.size()) {
        buf.resize(static_cast<size_t>(n));
        return buf;
      }
      buf.resize(buf.size() * 2);
    }
  }

  std::string ExecutableDirectory() override {
    const std::string exe = ExecutablePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
  }

  bool StandardErrorIsTerminal() override { return isatty(STDERR_FILENO) != 0; }
  bool StandardOutputIsTerminal() override { return isatty(STDOUT_FILENO) != 0; }

  void* OpenLibrary(const char* file) override {
    const std::string native = NativePath(file);
    void* library = nullptr;
    if (native.find('/') == std::string::npos) {
      const std::string exe = ExecutablePath();
      const size_t slash = exe.find_last_of('/');
      if (slash != std::string::npos) {
        const std::string beside = exe.substr(0, slash + 1) + native;
        if (access(beside.c_str(), F_OK) == 0) library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
      }
    }
    if (library == nullptr) library = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      t_errno = 0;
      t_loaderError = why != nullptr ? why : "cannot load library";
    }
    return library;
  }

  void* FindEntry(void* library, const char* name) override {
    dlerror();
    void* entry = library != nullptr ? dlsym(library, name) : nullptr;
    if (entry == nullptr) {
      const char* why = dlerror();
      t_errno = 0;
      t_loaderError = why != nullptr ? why : "no such entry";
    }
    return entry;
  }

  void* OpenLibraryFile(const char* file) override {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      t_errno = 0;
      t_loaderError = why != nullptr ? why : "cannot load library";
    }
    return library;
  }

  void CloseLibrary(void* library) override {
    if (library != nullptr) dlclose(library);
  }

  std::string ModuleFileOf(const void* address) override {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
      t_errno = 0;
      t_loaderError = "no module holds the address";
      return {};
    }
    return info.dli_fname;
  }

  std::string NativePath(const char* path) override {
    std::string native = path != nullptr ? path : "";
    for (char& c : native)
      if (c == '\\') c = '/';
    return native;
  }

  bool ReadFileAttributes(const char* path, FileAttributes& attributes) override {
    struct stat st {};
    if (stat(NativePath(path).c_str(), &st) != 0) {
      Fail(errno);
      return false;
    }
    attributes.directory = S_ISDIR(st.st_mode);
    attributes.offline = false;
    return true;
  }

  bool NamesIgnoreCase() override { return false; }

  bool ReadFileIdentity(const char* path, FileIdentity& identity) override {
    struct stat st {};
    if (stat(NativePath(path).c_str(), &st) != 0) {
      Fail(errno);
      return false;
    }
    identity.volume = static_cast<uint64_t>(st.st_dev);
    identity.file = static_cast<uint64_t>(st.st_ino);
    return true;
  }

  // The wildcards of the last component are matched with fnmatch.
  bool FindFirstMatch(const char* pattern, FoundFile& found) override {
    const std::string path = NativePath(pattern);
    std::string directory, last;
    SplitLast(path, directory, last);
    if (last.find_first_of("*?") == std::string::npos) {
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) {
        Fail(errno);
        return false;
      }
      found = FoundFile{last, static_cast<uint64_t>(st.st_size), {S_ISDIR(st.st_mode), false}};
      return true;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
      Fail(errno);
      return false;
    }
    bool matched = false;
    while (dirent* entry = readdir(dir)) {
      if (fnmatch(last.c_str(), entry->d_name, FNM_PERIOD) != 0) continue;
      struct stat st {};
      const std::string full = directory + "/" + entry->d_name;
      if (stat(full.c_str(), &st) != 0) continue;
      found = FoundFile{entry->d_name, static_cast<uint64_t>(st.st_size), {S_ISDIR(st.st_mode), false}};
      matched = true;
      break;
    }
    closedir(dir);
    if (!matched) Fail(ENOENT);
    return matched;
  }

  bool FreeDiskBytes(uint64_t& bytes) override {
    struct statvfs vfs {};
    if (statvfs(".", &vfs) != 0) {
      Fail(errno);
      return false;
    }
    bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
  }

  bool WriteToFile(intptr_t file, const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t n = write(static_cast<int>(file), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Fail(n < 0 ? errno : EIO);
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool ExamineWriteTarget(const std::string& path, WriteTarget& target) override {
    target = WriteTarget{};
    target.path = path;
    std::string current = path;
    // As many links as the kernel itself follows before ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st {};
      if (lstat(current.c_str(), &st) != 0) {
        if (errno != ENOENT) {
          Fail(errno);
          return false;
        }
        // Nothing there (a dangling link names where the file goes).
        target.path = current;
        target.replace = true;
        return true;
      }
      if (S_ISLNK(st.st_mode)) {
        std::string directory, last;
        SplitLast(current, directory, last);
        char resolved[PATH_MAX];
        if (realpath(directory.c_str(), resolved) == nullptr) {
          Fail(errno);
          return false;
        }
        if (std::strncmp(resolved, "/proc/", 6) == 0) return true;  // in place, by the given name
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(current.c_str(), &link[0], link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
          Fail(n < 0 ? errno : ENAMETOOLONG);
          return false;
        }
        link.resize(static_cast<size_t>(n));
        current = link[0] == '/' ? link : directory + "/" + link;
        continue;
      }
      if (!S_ISREG(st.st_mode)) return true;  // a device, pipe, socket or directory: in place
      // Renaming over a file needs only its directory: a file the user may not
      // write is refused here, as opening it would be.
      if (access(current.c_str(), W_OK) != 0) {
        Fail(errno);
        return false;
      }
      target.path = current;
      target.replace = true;
      target.exists = true;
      target.permissions = static_cast<uint32_t>(st.st_mode & 0777);
      return true;
    }
    Fail(ELOOP);
    return false;
  }

  intptr_t CreateFileBeside(const std::string& path, uint32_t permissions, std::string& created) override {
    std::string directory, last;
    SplitLast(path, directory, last);
    const std::string stem = TemporaryStem(directory + "/", last, static_cast<unsigned long>(getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = stem + std::to_string(++g_temporaries) + ".tmp";
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        Fail(errno);
        return -1;
      }
      if (permissions != 0 && fchmod(fd, static_cast<mode_t>(permissions & 0777)) != 0) {
        Fail(errno);
        close(fd);
        unlink(name.c_str());
        return -1;
      }
      created = name;
      return fd;
    }
    Fail(EEXIST);
    return -1;
  }

  // A FIFO without a reader holds the open until one comes, as a shell's
  // redirection does.
  intptr_t OpenForWriting(const std::string& path) override {
    int fd;
    do {
      fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(errno);
    return fd;
  }

  bool SyncFile(intptr_t file) override {
    if (fsync(static_cast<int>(file)) == 0) return true;
    Fail(errno);
    return false;
  }

  // After EINTR the descriptor is gone on Linux: closing it again could close another.
  bool CloseFile(intptr_t file) override {
    if (close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
    Fail(errno);
    return false;
  }

  bool RenameOver(const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    Fail(errno);
    return false;
  }

  bool RemoveFile(const std::string& path) override {
    if (unlink(path.c_str()) == 0) return true;
    Fail(errno);
    return false;
  }

  // ELF files carry no version resource.
  bool ReadVersionInfo(const char*, VersionInfo&) override {
    Fail(ENOTSUP);
    return false;
  }

  std::string ModuleFileName(void* module) override {
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
      const char* why = dlerror();
      t_errno = 0;
      t_loaderError = why != nullptr ? why : "unknown module";
      return {};
    }
    return map->l_name;
  }

  SharedMemory* OpenSharedMemory(const char* name, size_t size) override {
    const std::string object = std::string("/") + name;
    const int fd = shm_open(object.c_str(), O_RDWR, 0);
    if (fd < 0) {
      Fail(errno);
      return nullptr;
    }
    struct stat st {};
    void* data = MAP_FAILED;
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= size)
      data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    else
      errno = EINVAL;  // too small to hold the block
    const int mapError = errno;
    close(fd);
    if (data == MAP_FAILED) {
      Fail(mapError);
      return nullptr;
    }
    return new PosixSharedMemory(data, size);
  }

  // A process id stands for the window handle and SIGUSR1 for WM_USER.
  bool NotifyViewer(uint32_t id) override {
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) {
      Fail(ESRCH);
      return false;
    }
    if (kill(static_cast<pid_t>(id), SIGUSR1) == 0) return true;
    Fail(errno);
    return false;
  }

  // posix_spawn with an argument vector: nothing goes through a shell.
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory) override {
    std::vector<std::string> argv_text;
    argv_text.push_back(NativePath(program.c_str()));
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // The child starts in directory; this process stays where it is.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string where = NativePath(directory.c_str());
    if (!where.empty()) posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      Fail(rc);
      return false;
    }
    return true;
  }

  std::unique_ptr<MappedFile> MapFile(const std::string& path, std::string& error) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = path + ": cannot be opened: " + std::strerror(errno);
      return nullptr;
    }
    struct stat st {};
    std::unique_ptr<MappedFile> out;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = path + ": not a regular file";
    } else if (st.st_size <= 0) {
      error = path + ": empty";
    } else {
      const auto size = static_cast<size_t>(st.st_size);
      void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data == MAP_FAILED)
        error = path + ": cannot be mapped: " + std::strerror(errno);
      else
        out = std::make_unique<PosixMappedFile>(data, size);
    }
    ::close(fd);  // the mapping keeps the file
    return out;
  }

  // Only when the C library's own allocator holds the heap: a host (or a
  // sanitizer) that brings its own leaves the library's arena unused, and
  // trimming that is no business of ours.
  void ReturnFreedMemory() override {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33) && !defined(VORN_PLATFORM_SANITIZED)
    if (mallinfo2().arena != 0) malloc_trim(0);
#endif
  }

  long ProcessId() override { return static_cast<long>(::getpid()); }

  bool ProcessGone(long pid) override {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  }

  // No message boxes and no windows here: the sink writes to stderr.
  bool ShowMessageBox(void*, const char*, const char*, unsigned) override { return false; }
  void* MainWindow() override { return nullptr; }
};

}  // namespace

Platform* Platform::Default() {
  static PosixPlatform platform;
  return &platform;
}

}  // namespace vorn
