#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "output.h"

namespace vorn_tool {

namespace {

std::string ErrnoText(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

// C stdio keeps no buffer of its own: each block goes out as it is handed
// on, so errno is the reason of the write that failed.
bool StandardOutput::StdioBuffer::Write(const char* data, size_t size, std::string& reason) {
  errno = 0;
  if (std::fwrite(data, 1, size, stdout) == size) {
    written += size;
    return true;
  }
  reason = ErrnoText(errno);
  return false;
}

StandardOutput::StandardOutput() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  original_ = std::cout.rdbuf(&buffer_);
}

StandardOutput::~StandardOutput() {
  if (original_ != nullptr) std::cout.rdbuf(original_);
}

int StandardOutput::Close(int code) {
  std::cout.flush();
  buffer_.Flush();
  std::cout.rdbuf(original_);
  original_ = nullptr;
  errno = 0;
  // A write error may show only when the stream is closed (as on NFS).
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) buffer_.SetFailed(ErrnoText(errno));
  errno = 0;
  // A standard output closed from the start is no failure while nothing was
  // written to it.
  if (std::fclose(stdout) != 0 && !(errno == EBADF && buffer_.written == 0)) buffer_.SetFailed(ErrnoText(errno));
  if (!buffer_.Failed()) return code;
  PrintError("cannot write standard output: " + buffer_.Reason());
  return kExitWriteFailed;
}

}  // namespace vorn_tool
