// The parts of the module, bound in module.cc.
#ifndef VORN_PYTHON_BINDINGS_H
#define VORN_PYTHON_BINDINGS_H

#include "types.h"

namespace vorn_py {

// The Python types of ClosedError, BusyError and NotFoundError, for errors
// raised outside pybind11.
void SetErrorTypes(PyObject* closed, PyObject* busy, PyObject* notFound);
PyObject* NotFoundErrorType();
void BindObjects(py::module_& m);
void BindDesign(py::module_& m);
void BindTable(py::module_& m);
// Design.table(kind, columns, where): a TableIterator.
py::object DesignTable(const std::shared_ptr<Session>& s, py::handle kind, py::object columns, py::object where);
void BindImport(py::module_& m);
// Design.check(rules): the findings as dicts; ValueError for a rules file that cannot be used.
py::object DesignCheck(const std::shared_ptr<Session>& s, py::object rulesPath);

}  // namespace vorn_py

#endif
