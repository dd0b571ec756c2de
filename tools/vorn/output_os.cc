#include "output_os.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

#include <atomic>

namespace vorn_tool {
namespace os {

namespace {

// The temporary's name is the file's, cut to stay well inside any name limit.
std::string TemporaryStem(const std::string& directory, const std::string& last, unsigned long pid) {
  return directory + "." + last.substr(0, 100) + "." + std::to_string(pid) + ".";
}

std::atomic<unsigned> g_counter{0};

}  // namespace

#ifdef _WIN32

namespace {

thread_local DWORD t_error = 0;

void Fail(DWORD code) { t_error = code; }
void FailWithLastError() { Fail(GetLastError()); }
HANDLE AsHandle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

// A handle that may only ask tells a disk file from a device or pipe; its
// final path is the file a symbolic link names. A path that cannot be asked
// about is written in place, where opening it tells what is wrong.
bool ExamineWriteTarget(const std::string& path, WriteTarget& target) {
  target = WriteTarget{};
  target.path = path;
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    target.replace = GetLastError() == ERROR_FILE_NOT_FOUND;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  bool ok = true;
  if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    Fail(ERROR_ACCESS_DENIED);
    ok = false;
  } else if (disk) {
    std::string final(MAX_PATH + 1, '\0');
    DWORD n = GetFinalPathNameByHandleA(file, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
      final.resize(n + 1);
      n = GetFinalPathNameByHandleA(file, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    if (n > 0 && n < final.size()) target.path.assign(final.data(), n);
    target.replace = true;
    target.exists = true;
  }
  CloseHandle(file);
  return ok;
}

intptr_t CreateFileBeside(const std::string& path, uint32_t, std::string& created) {
  const size_t cut = path.find_last_of("\\/:");
  const std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  const std::string stem =
      TemporaryStem(directory, cut == std::string::npos ? path : path.substr(cut + 1), GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(++g_counter) + ".tmp";
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      FailWithLastError();
      return -1;
    }
    created = name;
    return reinterpret_cast<intptr_t>(file);
  }
  Fail(ERROR_FILE_EXISTS);
  return -1;
}

intptr_t OpenForWriting(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWithLastError();
    return -1;
  }
  return reinterpret_cast<intptr_t>(file);
}

bool WriteAll(intptr_t file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD step = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), data, step, &written, nullptr)) {
      FailWithLastError();
      return false;
    }
    if (written == 0) {
      Fail(ERROR_WRITE_FAULT);
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool SyncFile(intptr_t file) {
  if (FlushFileBuffers(AsHandle(file))) return true;
  FailWithLastError();
  return false;
}

bool CloseFile(intptr_t file) {
  if (CloseHandle(AsHandle(file))) return true;
  FailWithLastError();
  return false;
}

bool RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  FailWithLastError();
  return false;
}

bool RemoveFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) return true;
  FailWithLastError();
  return false;
}

std::string LastErrorText() {
  char* text = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, t_error, 0x400 /* the user's default language */, reinterpret_cast<char*>(&text), 0,
                     nullptr);
  std::string result = n > 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
  return result.empty() ? "Windows error " + std::to_string(t_error) : result;
}

#else

namespace {

thread_local int t_errno = 0;

void Fail(int code) { t_errno = code; }

// The directory part of a path ("." when it has none) and its last component.
void SplitLast(const std::string& path, std::string& directory, std::string& last) {
  const size_t slash = path.find_last_of('/');
  directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  last = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ExamineWriteTarget(const std::string& path, WriteTarget& target) {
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

intptr_t CreateFileBeside(const std::string& path, uint32_t permissions, std::string& created) {
  std::string directory, last;
  SplitLast(path, directory, last);
  const std::string stem = TemporaryStem(directory + "/", last, static_cast<unsigned long>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(++g_counter) + ".tmp";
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
intptr_t OpenForWriting(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno);
  return fd;
}

bool WriteAll(intptr_t file, const char* data, size_t size) {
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

bool SyncFile(intptr_t file) {
  if (fsync(static_cast<int>(file)) == 0) return true;
  Fail(errno);
  return false;
}

// After EINTR the descriptor is gone on Linux: closing it again could close another.
bool CloseFile(intptr_t file) {
  if (close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
  Fail(errno);
  return false;
}

bool RenameOver(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  Fail(errno);
  return false;
}

bool RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  Fail(errno);
  return false;
}

std::string LastErrorText() { return t_errno != 0 ? std::strerror(t_errno) : "unknown error"; }

#endif

}  // namespace os
}  // namespace vorn_tool
