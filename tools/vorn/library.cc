#include "library.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vorn/vorn_ext.h"

namespace vorn_tool {

namespace {

#ifdef _WIN32
// The DLL sits beside vorn.exe.
constexpr const char* kLibraryName = "vorn_halvex.dll";
constexpr const char* kBesideExe = "/vorn_halvex.dll";
constexpr int RTLD_NOW = 0, RTLD_LOCAL = 0;
void* dlopen(const char* path, int) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
void* dlsym(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void dlclose(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
const char* dlerror() {
  static char text[64];
  std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(GetLastError()));
  return text;
}

std::string ExeDir() {
  std::vector<char> buf(MAX_PATH + 1);
  const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return {};
  std::string exe(buf.data(), n);
  const auto slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}
#else
constexpr const char* kLibraryName = "libvorn_halvex.so";
constexpr const char* kBesideExe = "/../lib/libvorn_halvex.so";

// The directory of the running executable; empty when /proc cannot tell.
std::string ExeDir() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}
#endif

std::string DlError() {
  const char* e = dlerror();
  return e != nullptr ? e : "unknown error";
}

}  // namespace

std::unique_ptr<Library> Library::Load(std::string& error) {
#ifdef _WIN32
  _putenv("VORN_LOG=0");  // the command's own message says why a design does not open
#else
  setenv("VORN_LOG", "0", 1);  // the command's own message says why a design does not open
#endif
  std::vector<std::string> candidates;
  const char* env = std::getenv("VORN_LIBRARY");
  if (env != nullptr && *env != '\0') {
    candidates.emplace_back(env);
  } else {
    const std::string dir = ExeDir();
    if (!dir.empty()) candidates.push_back(dir + kBesideExe);
    candidates.emplace_back(kLibraryName);
  }

  std::string tried;
  for (const auto& path : candidates) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      tried += (tried.empty() ? "" : "; ") + DlError();
      continue;
    }
    dlerror();
    auto entry = reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(dlsym(handle, "GetVORNDataAPI_via_Halvex"));
    if (entry == nullptr) {
      tried += (tried.empty() ? "" : "; ") + path + ": no GetVORNDataAPI_via_Halvex";
      dlclose(handle);
      continue;
    }
    return std::unique_ptr<Library>(new Library(handle, entry, path));
  }
  error = std::string("cannot load ") + kLibraryName + " (" + tried + ")";
  return nullptr;
}

const Library* Library::Process(std::string& error) {
  struct Loaded {
    Loaded() : library(Load(why)) {}
    std::string why;  // first: Load sets it
    std::unique_ptr<Library> library;
  };
  // Made once, even when two threads ask at once. Unloaded at exit, after
  // main returns: every Session and OpenedDesign lives inside the command
  // that made it, and the command joins its threads, so every API object is
  // closed by then. (Kept loaded, the loader's records of it would be left
  // for the leak checks to find.)
  static const Loaded loaded;
  if (!loaded.library) error = loaded.why;
  return loaded.library.get();
}

Library::~Library() { dlclose(handle_); }

iGetVORNDataAPI* Library::NewApi() const { return entry_(); }

bool OpenedDesign::Open(const Library& library, const std::string& path, std::string& error) {
  Close();
  api_ = library.NewApi();
  if (api_ == nullptr) {
    error = "cannot create the API object";
    return false;
  }
  if (api_->OpenDesign(path.c_str())) return true;
  error = "cannot open design " + path;
  auto* status = dynamic_cast<iVORN_OpenStatus*>(api_);
  const std::string why = status != nullptr ? status->GetOpenError() : std::string();
  if (!why.empty()) error += " (" + why + ")";
  Close();
  return false;
}

void OpenedDesign::Close() {
  if (api_ != nullptr) api_->CloseDesign();
  api_ = nullptr;
}

}  // namespace vorn_tool
