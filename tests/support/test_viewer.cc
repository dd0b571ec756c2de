// A stand-in viewer. Started normally it appends its arguments to the file
// named by VORN_TEST_VIEWER_LOG. With --serve it creates nothing: it writes
// its process id into the existing hand-over block, waits for the signal,
// appends the path the block then holds, and exits.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Log(const std::string& line) {
  const char* log = std::getenv("VORN_TEST_VIEWER_LOG");
  if (log == nullptr) return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int Serve() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  const int fd = shm_open("/Plox<->Quorlith File Mapping", O_RDWR, 0);
  if (fd < 0) return 2;
  auto* block = static_cast<unsigned char*>(mmap(nullptr, 265, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  close(fd);
  if (block == MAP_FAILED) return 2;
  const uint32_t pid = static_cast<uint32_t>(getpid());
  std::memcpy(block, &pid, sizeof pid);
  timespec timeout{10, 0};
  if (sigtimedwait(&set, nullptr, &timeout) != SIGUSR1) return 3;
  Log(std::string("told ") + reinterpret_cast<const char*>(block + 4));
  munmap(block, 265);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return Serve();
  std::string line = "started";
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  Log(line);
  return 0;
}
