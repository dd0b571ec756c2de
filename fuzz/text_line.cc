// ReadTextLine over any bytes with buffers of every size up to 255 (and
// none): each line fits its buffer with its terminator, and every call makes
// progress, so reading ends.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "shared/misc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t bufferSize = data[0];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  // Exactly bufferSize bytes, so that a write past them is caught.
  std::vector<char> storage(bufferSize);
  char* buffer = bufferSize > 0 ? storage.data() : nullptr;
  for (size_t calls = 0;; ++calls) {
    if (calls > size + 1) std::abort();  // a line per call at least: this many means no progress
    const bool atEnd = vorn::Misc_File::ReadTextLine(in, buffer, bufferSize);
    if (buffer != nullptr && std::memchr(buffer, '\0', bufferSize) == nullptr) std::abort();
    if (atEnd) break;
  }
  return 0;
}
