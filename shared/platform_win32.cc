// The platform on Windows: each operation is the Win32 service it is named
// after in platform.h. Failures keep the thread's error code so that
// LastErrorText still tells it after the runtime has run in between.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "shared/platform.h"

namespace vorn {
namespace {

thread_local DWORD t_error = 0;

void Fail(DWORD code) {
  t_error = code;
  SetLastError(code);
}
void FailWithLastError() { Fail(GetLastError()); }

class Win32SharedMemory final : public Platform::SharedMemory {
 public:
  explicit Win32SharedMemory(void* view) : view_(view) {}
  ~Win32SharedMemory() override { UnmapViewOfFile(view_); }
  unsigned char* Data() override { return static_cast<unsigned char*>(view_); }

 private:
  void* view_;
};

class Win32MappedFile final : public Platform::MappedFile {
 public:
  Win32MappedFile(const void* data, size_t size) : data_(data), size_(size) {}
  ~Win32MappedFile() override { UnmapViewOfFile(data_); }
  const unsigned char* Data() const override { return static_cast<const unsigned char*>(data_); }
  size_t Size() const override { return size_; }

 private:
  const void* data_;
  size_t size_;
};

std::string ErrorNumber() { return "error " + std::to_string(GetLastError()); }

// One argument as the C runtime's command-line parser gives it back: quoted
// when it holds blanks or is empty, backslashes doubled before a quote.
void AppendArgument(std::string& line, const std::string& argument) {
  if (!line.empty()) line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// The temporary's name is the file's, cut to stay well inside any name limit.
std::string TemporaryStem(const std::string& directory, const std::string& last, unsigned long pid) {
  return directory + "." + last.substr(0, 100) + "." + std::to_string(pid) + ".";
}

std::atomic<unsigned> g_temporaries{0};

HANDLE AsHandle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochIn1601Ticks = 116444736000000000ULL;

class Win32Platform final : public Platform {
 public:
  int64_t UtcSeconds() override {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>((ticks - kUnixEpochIn1601Ticks) / 10000000ULL);
  }

  std::string FormatUtc(int64_t seconds, const char* format) override {
    const __time64_t t = static_cast<__time64_t>(seconds);
    std::tm tm{};
    if (_gmtime64_s(&tm, &t) != 0) return {};
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
  }

  [[noreturn]] void Exit(int code) override {
    std::fflush(nullptr);
    std::exit(code);
  }

  std::string LastErrorText() override {
    if (t_error == 0) return {};
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        t_error, 0x400 /* the user's default language */, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) LocalFree(text);
    return result;
  }

  std::string LastErrorLine() override {
    std::string text = LastErrorText();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "Windows error " + std::to_string(t_error) : text;
  }

  void SetLastErrorInvalidHandle() override { Fail(ERROR_INVALID_HANDLE); }

  bool ReadEnvironment(const char* name, std::string& value) override {
    std::string buf(256, '\0');
    for (;;) {
      SetLastError(0);
      const DWORD n = GetEnvironmentVariableA(name, &buf[0], static_cast<DWORD>(buf.size()));
      if (n == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_ENVVAR_NOT_FOUND) {
          Fail(error);
          return false;
        }
        value.clear();  // set, but empty
        return true;
      }
      if (n < buf.size()) {
        value.assign(buf.data(), n);
        return true;
      }
      buf.resize(n);  // n counts the terminator when the buffer is too small
    }
  }

  // Through the C runtime, which also sets the process's variable: getenv
  // reads only the runtime's copy.
  bool WriteEnvironment(const char* name, const char* value) override {
    if (_putenv((std::string(name) + "=" + value).c_str()) == 0) return true;
    Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return false;
  }

  char PathListSeparator() override { return ';'; }

  std::string CurrentDirectory() override {
    std::string buf(MAX_PATH, '\0');
    for (;;) {
      const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), &buf[0]);
      if (n == 0) {
        FailWithLastError();
        return {};
      }
      if (n < buf.size()) {
        buf.resize(n);
        return buf;
      }
      buf.resize(n);
    }
  }

  bool ChangeDirectory(const char* path) override {
    if (SetCurrentDirectoryA(NativePath(path).c_str())) return true;
    FailWithLastError();
    return false;
  }

  std::string ExecutablePath() override { return ModuleFileName(nullptr, true); }

  std::string ExecutableDirectory() override {
    const std::string exe = ExecutablePath();
    const size_t slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
  }

  bool StandardErrorIsTerminal() override { return _isatty(_fileno(stderr)) != 0; }
  bool StandardOutputIsTerminal() override { return _isatty(_fileno(stdout)) != 0; }

  // LoadLibraryA looks beside the executable first for a bare name.
  void* OpenLibrary(const char* file) override {
    HMODULE library = LoadLibraryA(NativePath(file).c_str());
    if (library == nullptr) FailWithLastError();
    return reinterpret_cast<void*>(library);
  }

  void* FindEntry(void* library, const char* name) override {
    FARPROC entry = library != nullptr ? GetProcAddress(static_cast<HMODULE>(library), name) : nullptr;
    if (entry == nullptr) {
      if (library == nullptr)
        Fail(ERROR_INVALID_HANDLE);
      else
        FailWithLastError();
      return nullptr;
    }
    return reinterpret_cast<void*>(entry);
  }

  void* OpenLibraryFile(const char* file) override {
    HMODULE library = LoadLibraryA(file);
    if (library == nullptr) FailWithLastError();
    return reinterpret_cast<void*>(library);
  }

  void CloseLibrary(void* library) override {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
  }

  std::string ModuleFileOf(const void* address) override {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
      FailWithLastError();
      return {};
    }
    return ModuleFileName(module, true);
  }

  std::string NativePath(const char* path) override {
    std::string native = path != nullptr ? path : "";
    for (char& c : native)
      if (c == '/') c = '\\';
    return native;
  }

  bool ReadFileAttributes(const char* path, FileAttributes& attributes) override {
    const DWORD a = GetFileAttributesA(NativePath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      FailWithLastError();
      return false;
    }
    attributes.directory = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    attributes.offline = (a & FILE_ATTRIBUTE_OFFLINE) != 0;
    return true;
  }

  bool NamesIgnoreCase() override { return true; }

  // A handle that may only ask, so that any file opens, even one in use.
  bool ReadFileIdentity(const char* path, FileIdentity& identity) override {
    HANDLE file = CreateFileA(NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      FailWithLastError();
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = GetFileInformationByHandle(file, &info);
    if (!ok) FailWithLastError();
    CloseHandle(file);
    if (!ok) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  bool FindFirstMatch(const char* pattern, FoundFile& found) override {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(NativePath(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      FailWithLastError();
      return false;
    }
    FindClose(search);
    found.name = data.cFileName;
    found.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    found.attributes.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.attributes.offline = (data.dwFileAttributes & FILE_ATTRIBUTE_OFFLINE) != 0;
    return true;
  }

  // The drive of the current directory.
  bool FreeDiskBytes(uint64_t& bytes) override {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
      FailWithLastError();
      return false;
    }
    bytes = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
    return true;
  }

  bool WriteToFile(intptr_t file, const char* data, size_t size) override {
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (size > 0) {
      const DWORD step = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle, data, step, &written, nullptr)) {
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

  // A handle that may only ask tells a disk file from a device or pipe; its
  // final path is the file a symbolic link names. A path that cannot be
  // asked about is written in place, where opening it tells what is wrong.
  bool ExamineWriteTarget(const std::string& path, WriteTarget& target) override {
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

  intptr_t CreateFileBeside(const std::string& path, uint32_t, std::string& created) override {
    const size_t cut = path.find_last_of("\\/:");
    const std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string stem =
        TemporaryStem(directory, cut == std::string::npos ? path : path.substr(cut + 1), GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = stem + std::to_string(++g_temporaries) + ".tmp";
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

  intptr_t OpenForWriting(const std::string& path) override {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      FailWithLastError();
      return -1;
    }
    return reinterpret_cast<intptr_t>(file);
  }

  bool SyncFile(intptr_t file) override {
    if (FlushFileBuffers(AsHandle(file))) return true;
    FailWithLastError();
    return false;
  }

  bool CloseFile(intptr_t file) override {
    if (CloseHandle(AsHandle(file))) return true;
    FailWithLastError();
    return false;
  }

  bool RenameOver(const std::string& from, const std::string& to) override {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    FailWithLastError();
    return false;
  }

  bool RemoveFile(const std::string& path) override {
    if (DeleteFileA(path.c_str())) return true;
    FailWithLastError();
    return false;
  }

  // The block lives in movable global memory, locked while it is read.
  bool ReadVersionInfo(const char* path, VersionInfo& info) override {
    const std::string native = NativePath(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(native.c_str(), &ignored);
    if (size == 0) {
      FailWithLastError();
      return false;
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) {
      FailWithLastError();
      return false;
    }
    void* block = GlobalLock(memory);
    bool ok = block != nullptr && GetFileVersionInfoA(native.c_str(), 0, size, block);
    if (!ok) FailWithLastError();
    if (ok) {
      info = VersionInfo{};
      void* value = nullptr;
      UINT length = 0;
      if (VerQueryValueA(block, "\\", &value, &length) && value != nullptr && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        info.hasFixedBlock = true;
        info.mostSignificant = fixed->dwFileVersionMS;
        info.leastSignificant = fixed->dwFileVersionLS;
      }
      value = nullptr;
      length = 0;
      if (VerQueryValueA(block, "\\StringFileInfo\\040904e4\\ProductVersion", &value, &length) && value != nullptr &&
          length > 0)
        info.productVersion.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
    }
    if (block != nullptr) GlobalUnlock(memory);
    GlobalFree(memory);
    return ok;
  }

  // A module file name is taken into a path-sized buffer, as hosts do.
  std::string ModuleFileName(void* module) override { return ModuleFileName(static_cast<HMODULE>(module), false); }

  SharedMemory* OpenSharedMemory(const char* name, size_t size) override {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (mapping == nullptr) {
      FailWithLastError();
      return nullptr;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (view == nullptr) FailWithLastError();
    CloseHandle(mapping);  // the view keeps the mapping
    return view != nullptr ? new Win32SharedMemory(view) : nullptr;
  }

  // The block carries the window handle in 32 bits, as window handles fit.
  bool NotifyViewer(uint32_t id) override {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
    if (id == 0 || !IsWindow(window)) {
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (PostMessageA(window, WM_USER, 0, 0)) return true;
    FailWithLastError();
    return false;
  }

  bool ShowMessageBox(void* owner, const char* text, const char* caption, unsigned flags) override {
    if (MessageBoxA(static_cast<HWND>(owner), text, caption, flags) != 0) return true;
    FailWithLastError();
    return false;
  }

  void* MainWindow() override {
    struct Search {
      DWORD process;
      HWND found;
    } search{GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          if (process != s->process || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
            return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory) override {
    std::string parameters;
    for (const std::string& a : arguments) AppendArgument(parameters, a);
    const std::string file = NativePath(program.c_str());
    const std::string where = NativePath(directory.c_str());
    SHELLEXECUTEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    // The shell shows no failure box of its own: the caller reports the
    // failure once, through the message sink.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = where.empty() ? nullptr : where.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExA(&info)) return true;
    FailWithLastError();
    return false;
  }

 private:
  // A buffer of MAX_PATH + 1, or growing until the name fits when grow is set.
  std::string ModuleFileName(HMODULE module, bool grow) {
    std::string buf(MAX_PATH + 1, '\0');
    for (;;) {
      const DWORD n = GetModuleFileNameA(module, &buf[0], static_cast<DWORD>(buf.size()));
      if (n == 0) {
        FailWithLastError();
        return {};
      }
      if (n < buf.size()) {
        buf.resize(n);
        return buf;
      }
      if (!grow) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return {};
      }
      buf.resize(buf.size() * 2);
    }
  }

  std::unique_ptr<MappedFile> MapFile(const std::string& path, std::string& error) override {
    // Others may read, replace or delete the file meanwhile: a new image is
    // renamed over it while this one is mapped.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = path + ": cannot be opened: " + ErrorNumber();
      return nullptr;
    }
    std::unique_ptr<MappedFile> out;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
      error = path + ": not a regular file";
    } else if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
      error = path + ": empty";
    } else if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
      error = path + ": too large to map";
    } else {
      HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
      const void* data = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
      if (data == nullptr)
        error = path + ": cannot be mapped: " + ErrorNumber();
      else
        out = std::make_unique<Win32MappedFile>(data, static_cast<size_t>(size.QuadPart));
      if (mapping != nullptr) CloseHandle(mapping);  // the view keeps the mapping
    }
    CloseHandle(file);
    return out;
  }

  void ReturnFreedMemory() override { HeapCompact(GetProcessHeap(), 0); }

  long ProcessId() override { return static_cast<long>(GetCurrentProcessId()); }

  bool ProcessGone(long pid) override {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
  }
};

}  // namespace

Platform* Platform::Default() {
  static Win32Platform platform;
  return &platform;
}

}  // namespace vorn
