// One open design and everything handed out of it. The library requires every
// object to be released before CloseDesign, while Python frees objects in any
// order (or never): each object the module holds is a Lease registered with
// its session, so closing releases whatever is still alive first, and a
// wrapper whose lease is gone raises ClosedError instead of touching freed
// memory.
#ifndef VORN_PYTHON_SESSION_H
#define VORN_PYTHON_SESSION_H

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn/vorn.h"

namespace vorn_py {

namespace py = pybind11;

// Raised on any use of an object whose design is closed (vorn.ClosedError).
struct ClosedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raised when a second thread calls into a design another thread is inside.
struct BusyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Session;

// Ownership of one library object: released once, by its owner or by close.
// A lease keeps its session in being (a count kept under the GIL, cheaper
// than a shared_ptr's atomic one for the one lease every Python object has).
class Lease {
 public:
  using Release = void (*)(void*);
  Lease() = default;  // holds nothing until Hold
  Lease(Session& session, void* object, Release release) { Hold(session, object, release); }
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  bool alive() const { return object_ != nullptr; }
  Session& session() const { return *session_; }
  // Takes an object under this lease, which must hold nothing yet.
  void Hold(Session& session, void* object, Release release);
  // Releases the object now (idempotent).
  void Drop();

 private:
  friend struct Session;
  Session* session_ = nullptr;
  void* object_ = nullptr;
  Release release_ = nullptr;
  Lease* prev_ = nullptr;
  Lease* next_ = nullptr;
};

template <class T>
void ReleaseObject(void* p) {
  static_cast<T*>(p)->Release();
}

template <class T>
std::shared_ptr<Lease> Own(Session& session, T* object) {
  return std::make_shared<Lease>(session, object, &ReleaseObject<T>);
}

struct Session {
  // A new session on an opened API object. It closes the design once neither
  // a shared_ptr nor a lease holds it any more.
  static std::shared_ptr<Session> Open(iGetVORNDataAPI* api, std::string path);

  // Releases every live object, then closes the design; later calls do nothing.
  void Close();
  bool closed() const { return api == nullptr; }
  // The API object, or ClosedError; BusyError while another thread is inside.
  iGetVORNDataAPI* Api() const;
  void CheckIdle() const;

  iGetVORNDataAPI* api;
  std::string path;
  // Set while a call runs with the GIL released; the GIL orders every other access.
  bool busy = false;
  unsigned generation = 0;  // counts selections
  // Releases asked for while busy (a collection on another thread), done after.
  std::vector<std::pair<void*, Lease::Release>> pending;
  void FlushPending();

 private:
  friend class Lease;
  Session(iGetVORNDataAPI* api, std::string path) : api(api), path(std::move(path)) {}
  ~Session() { Close(); }
  Lease* first_ = nullptr;  // the live leases, newest first
  unsigned leases_ = 0;     // the leases that hold it, dropped or not
  bool shared_gone_ = false;
};

// Runs a long library call with the GIL released, marking the session busy so
// that another thread's call on it is refused instead of racing.
template <class F>
auto Unlocked(Session& s, F&& f) -> decltype(f()) {
  s.CheckIdle();
  s.busy = true;
  struct Reset {
    Session& s;
    ~Reset() {  // after the GIL is back
      s.busy = false;
      s.FlushPending();
    }
  } reset{s};
  py::gil_scoped_release release;
  return f();
}

// The library's export: from VORN_LIBRARY, else beside this module, else the
// loader's path. Raises OSError when it cannot be loaded.
GetVORNDataAPI_via_Halvex_t Entry();
std::string LibraryPath();

// The names of the design's snapshots, in order.
std::vector<std::string> SnapshotNames(Session& s);
// The names of a snapshot's configurations, in order; empty when the library
// does not list them.
std::vector<std::string> ConfigNames(iVORN_SnapShot* snapshot);
// Selects the snapshot and configuration; vorn.NotFoundError naming what is
// not there and listing what is, OSError when both are there and it still fails.
void Select(Session& s, const char* snapshot, const char* config);
// Why the last open of the API object failed, or "" when the library does not say.
std::string OpenError(iGetVORNDataAPI* api);

}  // namespace vorn_py

#endif
