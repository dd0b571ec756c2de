// Builds the Python type of one interface from a table of readings, links,
// enumerations and methods.
#ifndef VORN_PYTHON_BUILDER_H
#define VORN_PYTHON_BUILDER_H

#include "constraints.h"
#include "types.h"

namespace vorn_py {

inline PyObject* ToPy(int v) { return PyLong_FromLong(v); }
inline PyObject* ToPy(bool v) { return PyBool_FromLong(v ? 1 : 0); }
inline PyObject* ToPy(double v) { return PyFloat_FromDouble(v); }
inline PyObject* ToPy(const std::string& v) { return Str(v).release().ptr(); }
inline PyObject* ToPy(py::object v) { return v.release().ptr(); }
inline PyObject* ToPy(const std::vector<double>& v) {
  py::list list(v.size());
  for (size_t i = 0; i < v.size(); ++i) list[i] = py::float_(v[i]);
  return list.release().ptr();
}

template <class T, class R>
PyObject* ReadFn(PyObject* self, void* closure) {
  return Guarded([&] { return ToPy(reinterpret_cast<R (*)(T*)>(closure)(HandleOf<T>(self).get())); });
}

template <class T, class U>
PyObject* LinkFn(PyObject* self, void* closure) {
  return Guarded([&] {
    Handle<T>& h = HandleOf<T>(self);
    return NewRef(h.session(), reinterpret_cast<U* (*)(T*)>(closure)(h.get()));
  });
}

template <class T, class E>
PyObject* InnerFn(PyObject* self, void* closure) {
  return Guarded(
      [&] { return Inner<E>(self, reinterpret_cast<iVORN_Iterator* (*)(T*)>(closure)).release().ptr(); });
}

template <class T>
PyObject* ConstraintFn(PyObject* self, PyObject* key) {
  return Guarded([&] {
    const Arg k = KeyArg(key, "key");
    Handle<T>& h = HandleOf<T>(self);
    return NewRef(h.session(), h.get()->GetConstraint(k));
  });
}

template <class T>
PyObject* ConstraintsFn(PyObject* self, PyObject*) {
  return Guarded([&] {
    auto* own = dynamic_cast<iVORN_OwnConstraints*>(HandleOf<T>(self).get());
    return OwnConstraints(own).release().ptr();
  });
}

template <class T>
void IterDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<IterObj<T>*>(self)->walk.~shared_ptr<Walk<T>>();
  type->tp_free(self);
  Py_DECREF(type);
}

template <class T>
PyObject* IterNext(PyObject* self) {
  auto& walk = reinterpret_cast<IterObj<T>*>(self)->walk;
  return Guarded([&] { return NextElement(*walk, walk); });
}

PyTypeObject* NewType(PyObject* module, const char* name, const char* doc, int basicsize,
                      std::vector<PyType_Slot> slots);

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(const char* name, const char* doc) : name_(name), doc_(doc) {}

  template <class R>
  TypeBuilder& Get(const char* name, R (*read)(T*), const char* doc) {
    getset_.push_back({name, &ReadFn<T, R>, nullptr, doc, reinterpret_cast<void*>(read)});
    return *this;
  }
  template <class U>
  TypeBuilder& Link(const char* name, U* (*read)(T*), const char* doc) {
    getset_.push_back({name, &LinkFn<T, U>, nullptr, doc, reinterpret_cast<void*>(read)});
    return *this;
  }
  template <class E>
  TypeBuilder& Enumerate(const char* name, iVORN_Iterator* (*open)(T*), const char* doc) {
    getset_.push_back({name, &InnerFn<T, E>, nullptr, doc, reinterpret_cast<void*>(open)});
    return *this;
  }
  TypeBuilder& Method(const char* name, PyCFunction f, int flags, const char* doc) {
    methods_.push_back({name, f, flags, doc});
    return *this;
  }
  // The object's repr, from a text of it.
  TypeBuilder& Repr(std::string (*text)(T*)) {
    repr_ = text;
    return *this;
  }
  TypeBuilder& WithConstraint() {
    Method("constraint", reinterpret_cast<PyCFunction>(&ConstraintFn<T>), METH_O,
           "constraint(key) -> Constraint | None\n\nThe constraint with that key (exact, "
           "case-sensitive), or None when the object has none.");
    return Method("constraints", &ConstraintsFn<T>, METH_NOARGS,
                  "constraints() -> list[tuple[str, value]]\n\nEvery constraint stored on the object as (key, value) "
                  "pairs in stored order, a key stored twice listed twice; values as Constraint.value gives them.");
  }

  // Makes the object type and its iterator type, and adds both to the module.
  void Finish(PyObject* module, const char* iterName) {
    getset_.push_back({});
    methods_.push_back({});
    // Python keeps pointers into these tables for the life of the types.
    auto* getset = new std::vector<PyGetSetDef>(std::move(getset_));
    auto* methods = new std::vector<PyMethodDef>(std::move(methods_));
    g_type<T> = NewType(module, name_, doc_, sizeof(Obj<T>),
                        {{Py_tp_dealloc, reinterpret_cast<void*>(&Dealloc<T>)},
                         {Py_tp_getset, getset->data()},
                         {Py_tp_methods, methods->data()},
                         {Py_tp_repr, reinterpret_cast<void*>(&ReprFn)}});
    if (iterName == nullptr) return;  // never enumerated
    g_iter_type<T> = NewType(module, iterName, "An iterator over the library's enumeration, in the library's order.",
                             sizeof(IterObj<T>),
                             {{Py_tp_dealloc, reinterpret_cast<void*>(&IterDealloc<T>)},
                              {Py_tp_iter, reinterpret_cast<void*>(&PyObject_SelfIter)},
                              {Py_tp_iternext, reinterpret_cast<void*>(&IterNext<T>)}});
  }

 private:
  static PyObject* ReprFn(PyObject* self) {
    return Guarded([&] {
      Handle<T>& h = HandleOf<T>(self);
      const bool closed = h.closed();
      if (repr_ == nullptr || closed)
        return py::str(closed ? "<{} of a closed design>" : "<{} object>")
            .format(Py_TYPE(self)->tp_name)
            .release()
            .ptr();
      return py::str("<{} {!r}>").format(Py_TYPE(self)->tp_name, Str(repr_(HandleOf<T>(self).get()))).release().ptr();
    });
  }

  static inline std::string (*repr_)(T*) = nullptr;
  const char* name_;
  const char* doc_;
  std::vector<PyGetSetDef> getset_;
  std::vector<PyMethodDef> methods_;
};

}  // namespace vorn_py

#endif
