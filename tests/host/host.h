// Loading the library as a host does: dlopen, the export, the public header.
#ifndef VORN_TESTS_HOST_HOST_H
#define VORN_TESTS_HOST_HOST_H

#ifdef _WIN32
// LoadLibraryA behind the dlopen names, mkdtemp and setenv.
#include "mingw/posix_compat_win32.h"
#include <filesystem>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorn/vorn.h"

namespace host {

using Entry = iGetVORNDataAPI* (*)();

// The export of the library under test; loaded once, kept for the process.
inline Entry Export() {
  static Entry entry = [] {
    void* lib = dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      ADD_FAILURE() << "dlopen: " << dlerror();
      return Entry{nullptr};
    }
    return reinterpret_cast<Entry>(dlsym(lib, "GetVORNDataAPI_via_Halvex"));
  }();
  return entry;
}

// An API object that closes itself when the test ends.
struct CloseDesign {
  void operator()(iGetVORNDataAPI* api) const {
    if (api != nullptr) api->CloseDesign();
  }
};
using Api = std::unique_ptr<iGetVORNDataAPI, CloseDesign>;

inline Api NewApi() {
  Entry entry = Export();
  return Api(entry != nullptr ? entry() : nullptr);
}

// A fixture description; where VORN_FIXTURE_IMAGES names a directory holding
// the fixture imported as NAME/design.db with its image, that directory, so
// the same test runs against the mapped image.
inline std::string Fixture(const std::string& name) {
  const char* images = std::getenv("VORN_FIXTURE_IMAGES");
  const std::string suffix = ".json";
  if (images != nullptr && *images != '\0' && name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string dir = std::string(images) + "/" + name.substr(0, name.size() - suffix.size());
    if (FILE* f = std::fopen((dir + "/design.vimg").c_str(), "rb")) {
      std::fclose(f);
      return dir;
    }
  }
  return std::string(VORN_FIXTURES_DIR) + "/" + name;
}
// The fixture description itself, for tests that read or import it.
inline std::string FixtureText(const std::string& name) { return std::string(VORN_FIXTURES_DIR) + "/" + name; }

// An API object with the fixture open and, when given, a configuration selected.
inline Api OpenFixture(const std::string& name, const char* snapshot = nullptr, const char* config = nullptr) {
  Api api = NewApi();
  if (!api || !api->OpenDesign(Fixture(name).c_str())) {
    ADD_FAILURE() << "cannot open " << name;
    return Api();
  }
  if (snapshot != nullptr && !api->SetActiveConfig(snapshot, config)) {
    ADD_FAILURE() << "cannot select " << snapshot << "/" << config << " in " << name;
    return Api();
  }
  return api;
}

// Walks an iterator of elements E by their names and releases it.
template <class E>
std::vector<std::string> Names(iVORN_Iterator* it) {
  std::vector<std::string> names;
  if (it == nullptr) return names;
  auto* element = dynamic_cast<E*>(it);
  if (element == nullptr) {
    ADD_FAILURE() << "iterator is not an element";
    return names;
  }
  for (; it->IsValid(); it->Next()) names.push_back(element->GetName());
  element->Release();
  return names;
}

// A scratch directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vorn_host_XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() {
#ifdef _WIN32
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
#else
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
#endif
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace host

#endif
