// The object and iterator types, made directly with the CPython type API:
// a walk creates one object per element and reads a few values from each, and
// the generic binding layer's per-call cost would outweigh the library's own.
#ifndef VORN_PYTHON_TYPES_H
#define VORN_PYTHON_TYPES_H

#include <new>
#include <vector>

#include "handle.h"

namespace vorn_py {

// Sets the Python error for the exception in flight.
void SetError();

// Runs f, turning a C++ exception into the Python error; f returns a new reference.
template <class F>
PyObject* Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    SetError();
    return nullptr;
  }
}

template <class T>
struct Obj {
  PyObject_HEAD Handle<T> h;
};

template <class T>
struct IterObj {
  PyObject_HEAD std::shared_ptr<Walk<T>> walk;
};

template <class T>
inline PyTypeObject* g_type = nullptr;
template <class T>
inline PyTypeObject* g_iter_type = nullptr;

// Freed objects of one type, kept for the next: a walk frees one object per
// step and makes the next at once. Touched only under the GIL.
template <class T>
struct FreeList {
  static constexpr int kSize = 16;
  PyObject* items[kSize];
  int count = 0;
};
template <class T>
inline FreeList<T> g_free;

// A new object of T's type with an empty handle.
template <class T>
Obj<T>* Alloc() {
  FreeList<T>& free = g_free<T>;
  PyObject* o;
  if (free.count > 0) {
    o = PyObject_Init(free.items[--free.count], g_type<T>);  // takes a reference to the type
  } else {
    o = g_type<T>->tp_alloc(g_type<T>, 0);
    if (o == nullptr) throw py::error_already_set();
  }
  auto* obj = reinterpret_cast<Obj<T>*>(o);
  new (&obj->h) Handle<T>();
  return obj;
}

template <class T>
void Dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<Obj<T>*>(self)->h.~Handle<T>();
  FreeList<T>& free = g_free<T>;
  if (type == g_type<T> && free.count < FreeList<T>::kSize)
    free.items[free.count++] = self;
  else
    type->tp_free(self);
  Py_DECREF(type);
}

template <class T>
Handle<T>& HandleOf(PyObject* self) {
  return reinterpret_cast<Obj<T>*>(self)->h;
}

// A new object the library handed over, as a new reference (None for null).
template <class T>
PyObject* NewRef(Session& s, T* p) {
  if (p == nullptr) Py_RETURN_NONE;
  Obj<T>* o;
  try {
    o = Alloc<T>();
  } catch (...) {
    p->Release();
    throw;
  }
  o->h.Take(s, p);
  return reinterpret_cast<PyObject*>(o);
}

template <class T>
py::object Wrap(Session& s, T* p) {
  return py::reinterpret_steal<py::object>(NewRef(s, p));
}

// The next element: a clone where the interface has Clone, else a handle
// borrowed from the walk.
template <class T>
PyObject* NextElement(Walk<T>& w, const std::shared_ptr<Walk<T>>& shared) {
  if (w.done) return nullptr;
  if (!w.lease->alive()) throw ClosedError("the design is closed");
  w.session->CheckIdle();
  const bool valid = w.started ? w.it->Next() : w.it->IsValid();
  if (w.started && valid) ++w.pos;
  w.started = true;
  if (!valid) {
    w.done = true;
    // Borrowed elements may still stand on the last one; clones never do.
    if constexpr (HasClone<T>::value) w.lease->Drop();
    return nullptr;  // StopIteration
  }
  if constexpr (HasClone<T>::value) {
    T* c = w.element->Clone();
    if (c == nullptr) throw std::bad_alloc();
    return NewRef(*w.session, c);
  } else {
    Obj<T>* o = Alloc<T>();
    o->h.walk = shared;
    o->h.pos = w.pos;
    return reinterpret_cast<PyObject*>(o);
  }
}

// An enumeration the library opened (null gives None); reopen makes the same
// enumeration again, for borrowed elements that must find their place later.
template <class T>
py::object Iterate(Session& s, iVORN_Iterator* it, std::function<iVORN_Iterator*()> reopen) {
  if (it == nullptr) return py::none();
  T* element = dynamic_cast<T*>(it);
  if (element == nullptr) throw std::runtime_error("the library's iterator has no element face");
  auto w = std::make_shared<Walk<T>>();
  w->session = &s;
  w->lease = Own(s, element);
  w->it = it;
  w->element = element;
  w->generation = s.generation;
  w->reopen = std::move(reopen);
  auto* o = reinterpret_cast<IterObj<T>*>(g_iter_type<T>->tp_alloc(g_iter_type<T>, 0));
  if (o == nullptr) throw py::error_already_set();
  new (&o->walk) std::shared_ptr<Walk<T>>(std::move(w));
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(o));
}

// An inner enumeration of an object: made from the owned object, and made
// again the same way; it keeps the object alive.
template <class E, class T>
py::object Inner(PyObject* self, iVORN_Iterator* (*open)(T*)) {
  Handle<T>& h = HandleOf<T>(self);
  T* p = h.owned();
  auto parent = py::reinterpret_borrow<py::object>(self);
  return Iterate<E>(h.session(), open(p), [parent, open] { return open(HandleOf<T>(parent.ptr()).get()); });
}

// The key or name argument of a method: a str without NUL, in UTF-8, with
// the bytes that came as surrogates (Str) given back as they were.
struct Arg {
  py::object keep;  // the encoded text, when it is not the str's own UTF-8
  const char* text;
  operator const char*() const { return text; }
};
Arg KeyArg(PyObject* arg, const char* what);

}  // namespace vorn_py

#endif
