#ifdef _WIN32
#include <windows.h>

#include "os.h"

namespace Halvex {
namespace detail {
namespace {

class Win32Mapped : public Mapped {
 public:
  Win32Mapped(const void* data, size_t size) : data_(data), size_(size) {}
  ~Win32Mapped() override { UnmapViewOfFile(data_); }
  const unsigned char* Data() const override { return static_cast<const unsigned char*>(data_); }
  size_t Size() const override { return size_; }

 private:
  const void* data_;
  size_t size_;
};

std::string Reason() { return "error " + std::to_string(GetLastError()); }

}  // namespace

std::unique_ptr<Mapped> MapFile(const std::string& path, std::string& error) {
  // Others may read, replace or delete the file meanwhile: a new image is
  // renamed over it while this one is mapped.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": cannot be opened: " + Reason();
    return nullptr;
  }
  std::unique_ptr<Mapped> out;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
    error = path + ": empty";
  } else if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
    error = path + ": too large to map";
  } else {
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* data = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (data == nullptr)
      error = path + ": cannot be mapped: " + Reason();
    else
      out = std::make_unique<Win32Mapped>(data, static_cast<size_t>(size.QuadPart));
    if (mapping != nullptr) CloseHandle(mapping);  // the view keeps the mapping
  }
  CloseHandle(file);
  return out;
}

void ReturnFreedMemory() { HeapCompact(GetProcessHeap(), 0); }

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessGone(long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
}

}  // namespace detail
}  // namespace Halvex
#endif
