// Python-side handles on library objects. A handle either owns its object (a
// lease of its own) or, for an element of an enumeration whose interface has
// no Clone, stands on the shared iterator while that iterator is still on it;
// once the iterator has moved on, the first use re-walks a new iterator to the
// element's place so the handle stays valid.
#ifndef VORN_PYTHON_HANDLE_H
#define VORN_PYTHON_HANDLE_H

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "session.h"

namespace vorn_py {

template <class T, class = void>
struct HasClone : std::false_type {};
template <class T>
struct HasClone<T, std::void_t<decltype(std::declval<T&>().Clone())>> : std::true_type {};

// One library enumeration, shared by the Python iterator and its elements.
template <class T>
struct Walk {
  Session* session = nullptr;    // held by the lease
  std::shared_ptr<Lease> lease;  // the iterator, released through its element face
  iVORN_Iterator* it = nullptr;
  T* element = nullptr;
  size_t pos = 0;
  bool started = false;
  bool done = false;
  unsigned generation = 0;  // the selection it was made under
  std::function<iVORN_Iterator*()> reopen;
};

// Lives inside its Python object: an owned element costs no allocation of its
// own beyond the library's.
template <class T>
struct Handle {
  Lease lease;  // the object's own; holds nothing while borrowed
  T* p = nullptr;
  std::shared_ptr<Walk<T>> walk;  // set while the element is borrowed
  size_t pos = 0;

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Takes a new object the library handed over.
  void Take(Session& s, T* object) {
    lease.Hold(s, object, &ReleaseObject<T>);
    p = object;
  }

  // The live object; ClosedError once its design is closed.
  T* get() {
    if (walk) {
      if (!walk->lease->alive()) throw ClosedError("the design is closed");
      walk->session->CheckIdle();
      if (walk->pos == pos) return walk->element;
      Materialize();
    }
    if (!lease.alive()) throw ClosedError("the design is closed");
    lease.session().CheckIdle();
    return p;
  }
  // The object under a lease of its own, for anything that must outlive the
  // enumeration it came from (inner iterators).
  T* owned() {
    if (walk) {
      get();
      if (walk) Materialize();
    }
    return get();
  }
  bool closed() const { return walk ? !walk->lease->alive() : !lease.alive(); }
  Session& session() const { return walk ? *walk->session : lease.session(); }

 private:
  void Materialize() {
    auto w = walk;
    Session& s = *w->session;
    s.Api();  // ClosedError, BusyError
    if (s.generation != w->generation)
      throw std::runtime_error("the design's selection changed since this object was listed");
    iVORN_Iterator* it = w->reopen();
    T* found = it != nullptr ? dynamic_cast<T*>(it) : nullptr;
    if (found != nullptr) {
      const bool there = Unlocked(s, [&] {
        bool valid = it->IsValid();
        for (size_t i = 0; i < pos && valid; ++i) valid = it->Next();
        return valid;
      });
      if (!there) {
        found->Release();
        found = nullptr;
      }
    }
    if (found == nullptr) throw std::runtime_error("the object is no longer in its enumeration");
    Take(s, found);
    walk.reset();
  }
};

// Text from the library as str; bytes that are not UTF-8 are kept as surrogates.
inline py::str Str(const std::string& text) {
  PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

}  // namespace vorn_py

#endif
