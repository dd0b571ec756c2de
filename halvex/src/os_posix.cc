#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALVEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALVEX_SANITIZED 1
#endif
#endif

#include <cerrno>
#include <cstring>

#include "os.h"

namespace Halvex {
namespace detail {
namespace {

class PosixMapped : public Mapped {
 public:
  PosixMapped(void* data, size_t size) : data_(data), size_(size) {}
  ~PosixMapped() override { munmap(data_, size_); }
  const unsigned char* Data() const override { return static_cast<const unsigned char*>(data_); }
  size_t Size() const override { return size_; }

 private:
  void* data_;
  size_t size_;
};

}  // namespace

std::unique_ptr<Mapped> MapFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot be opened: " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  std::unique_ptr<Mapped> out;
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
      out = std::make_unique<PosixMapped>(data, size);
  }
  ::close(fd);  // the mapping keeps the file
  return out;
}

// Only when the C library's own allocator holds the heap: a host (or a
// sanitizer) that brings its own leaves the library's arena unused, and
// trimming that is no business of ours.
void ReturnFreedMemory() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33) && !defined(HALVEX_SANITIZED)
  if (mallinfo2().arena != 0) malloc_trim(0);
#endif
}

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool ProcessGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace detail
}  // namespace Halvex
#endif
