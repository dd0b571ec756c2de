#include "library.h"

#include <vector>

#include "shared/platform.h"
#include "vorn/vorn_ext.h"

namespace vorn_tool {

namespace {

#ifdef _WIN32
// The DLL sits beside vorn.exe.
constexpr const char* kLibraryName = "vorn_halvex.dll";
constexpr const char* kBesideExe = "/vorn_halvex.dll";
#else
constexpr const char* kLibraryName = "libvorn_halvex.so";
constexpr const char* kBesideExe = "/../lib/libvorn_halvex.so";
#endif

vorn::Platform& Os() { return *vorn::Platform::Current(); }

}  // namespace

std::unique_ptr<Library> Library::Load(std::string& error) {
  Os().WriteEnvironment("VORN_LOG", "0");  // the command's own message says why a design does not open
  std::vector<std::string> candidates;
  std::string named;
  if (Os().ReadEnvironment("VORN_LIBRARY", named) && !named.empty()) {
    candidates.push_back(named);
  } else {
    const std::string dir = Os().ExecutableDirectory();
    if (!dir.empty()) candidates.push_back(dir + kBesideExe);
    candidates.emplace_back(kLibraryName);
  }

  std::string tried;
  for (const auto& path : candidates) {
    void* handle = Os().OpenLibraryFile(path.c_str());
    if (handle == nullptr) {
      tried += (tried.empty() ? "" : "; ") + Os().LastErrorLine();
      continue;
    }
    auto entry =
        reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(Os().FindEntry(handle, "GetVORNDataAPI_via_Halvex"));
    if (entry == nullptr) {
      tried += (tried.empty() ? "" : "; ") + path + ": no GetVORNDataAPI_via_Halvex";
      Os().CloseLibrary(handle);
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

Library::~Library() { Os().CloseLibrary(handle_); }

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
