#include "session.h"

#include <fstream>

#include "shared/platform.h"

namespace vorn_py {

void Lease::Hold(Session& session, void* object, Release release) {
  session_ = &session;
  ++session.leases_;
  object_ = object;
  release_ = release;
  if (object_ == nullptr) return;
  next_ = session_->first_;
  if (next_ != nullptr) next_->prev_ = this;
  session_->first_ = this;
}

Lease::~Lease() {
  Drop();
  if (session_ != nullptr && --session_->leases_ == 0 && session_->shared_gone_) delete session_;
}

std::shared_ptr<Session> Session::Open(iGetVORNDataAPI* api, std::string path) {
  return std::shared_ptr<Session>(new Session(api, std::move(path)), [](Session* s) {
    s->shared_gone_ = true;
    if (s->leases_ == 0) delete s;
  });
}

void Lease::Drop() {
  if (object_ == nullptr) return;
  void* object = object_;
  object_ = nullptr;
  if (prev_ != nullptr)
    prev_->next_ = next_;
  else
    session_->first_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  if (session_->busy)
    session_->pending.emplace_back(object, release_);
  else
    release_(object);
}

void Session::FlushPending() {
  while (!pending.empty()) {
    auto [object, release] = pending.back();
    pending.pop_back();
    release(object);
  }
}

void Session::Close() {
  if (api == nullptr) return;
  // Inner iterators before the objects they came from: newest first.
  while (first_ != nullptr) first_->Drop();
  FlushPending();
  iGetVORNDataAPI* closing = api;
  api = nullptr;
  closing->CloseDesign();
}

void Session::CheckIdle() const {
  if (busy) throw BusyError("the design is in use by another thread; use one design object per thread");
}

iGetVORNDataAPI* Session::Api() const {
  if (api == nullptr) throw ClosedError("the design is closed");
  CheckIdle();
  return api;
}

namespace {

vorn::Platform& Os() { return *vorn::Platform::Current(); }

std::string ModuleDir() {
  const std::string file = Os().ModuleFileOf(reinterpret_cast<const void*>(&ModuleDir));
  if (file.empty()) return {};
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

bool IsFile(const std::string& path) { return std::ifstream(path).good(); }

struct Loaded {
  std::string path;
  GetVORNDataAPI_via_Halvex_t entry = nullptr;
};

Loaded Load() {
  static const char* kName = "libvorn_halvex.so";
  std::string path;
  std::string named;
  if (Os().ReadEnvironment("VORN_LIBRARY", named) && !named.empty()) {
    path = named;
  } else {
    const std::string dir = ModuleDir();
    for (const std::string& candidate : {dir + "/" + kName, dir + "/" VORN_PYTHON_LIBDIR "/" + kName})
      if (path.empty() && IsFile(candidate)) path = candidate;
    if (path.empty()) path = kName;  // the loader's search path
  }
  void* lib = Os().OpenLibraryFile(path.c_str());
  if (lib == nullptr)
    throw py::import_error("cannot load the vorn library " + path + ": " + Os().LastErrorLine() +
                           " (set VORN_LIBRARY to its path)");
  auto entry = reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(Os().FindEntry(lib, "GetVORNDataAPI_via_Halvex"));
  if (entry == nullptr) throw py::import_error(path + " has no GetVORNDataAPI_via_Halvex");
  return {path, entry};
}

const Loaded& Library() {
  static const Loaded loaded = Load();  // a failure is retried at the next call
  return loaded;
}

}  // namespace

GetVORNDataAPI_via_Halvex_t Entry() { return Library().entry; }
std::string LibraryPath() { return Library().path; }

}  // namespace vorn_py
