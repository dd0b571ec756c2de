#include "bindings.h"

#include <cstring>

namespace vorn_py {

namespace {
PyObject* g_closed_error = nullptr;
PyObject* g_busy_error = nullptr;
PyObject* g_not_found_error = nullptr;
}  // namespace

void SetErrorTypes(PyObject* closed, PyObject* busy, PyObject* notFound) {
  g_closed_error = closed;
  g_busy_error = busy;
  g_not_found_error = notFound;
}

PyObject* NotFoundErrorType() { return g_not_found_error; }

void SetError() {
  try {
    throw;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const ClosedError& e) {
    PyErr_SetString(g_closed_error, e.what());
  } catch (const BusyError& e) {
    PyErr_SetString(g_busy_error, e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown error in the vorn module");
  }
}

Arg KeyArg(PyObject* arg, const char* what) {
  if (!PyUnicode_Check(arg)) throw py::type_error(std::string(what) + " must be str, not " + Py_TYPE(arg)->tp_name);
  Arg out;
  Py_ssize_t size = 0;
  out.text = PyUnicode_AsUTF8AndSize(arg, &size);
  if (out.text == nullptr) {
    PyErr_Clear();
    out.keep = py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(arg, "utf-8", "surrogateescape"));
    if (!out.keep) throw py::error_already_set();
    out.text = PyBytes_AS_STRING(out.keep.ptr());
    size = PyBytes_GET_SIZE(out.keep.ptr());
  }
  if (std::strlen(out.text) != static_cast<size_t>(size))
    throw py::value_error(std::string(what) + " contains a NUL character");
  return out;
}

}  // namespace vorn_py

namespace vorn_py {

PyTypeObject* NewType(PyObject* module, const char* name, const char* doc, int basicsize,
                      std::vector<PyType_Slot> slots) {
  // The type keeps a pointer to its qualified name.
  const std::string* qualified = new std::string(std::string("vorn.") + name);
  slots.push_back({Py_tp_doc, const_cast<char*>(doc)});
  slots.push_back({0, nullptr});
  unsigned flags = Py_TPFLAGS_DEFAULT;
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
  flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;  // made only by the library
#endif
  PyType_Spec typeSpec{qualified->c_str(), basicsize, 0, flags, slots.data()};
  PyObject* type = PyType_FromSpec(&typeSpec);
  if (type == nullptr) throw py::error_already_set();
  Py_INCREF(type);  // one for the module, one kept here
  if (PyModule_AddObject(module, name, type) != 0) throw py::error_already_set();
  return reinterpret_cast<PyTypeObject*>(type);
}

}  // namespace vorn_py
