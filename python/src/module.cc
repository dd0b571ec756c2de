// The vorn module: read access to circuit-board design constraints through
// the library's host interface.
#include "bindings.h"

PYBIND11_MODULE(vorn, m) {
  using namespace vorn_py;
  m.doc() =
      "Read access to the constraint data of circuit-board designs.\n\n"
      "    with vorn.open(path) as design:\n"
      "        design.select('Rev A', 'Default')  # NotFoundError when it is not there\n"
      "        for net in design.enets:\n"
      "            print(net.name, net.constraint('IMPEDANCE'))\n\n"
      "Objects stay valid until their design closes; after that every use raises ClosedError. "
      "Use one design object per thread.";
  auto& closed = py::register_exception<ClosedError>(m, "ClosedError", PyExc_RuntimeError);
  auto& busy = py::register_exception<BusyError>(m, "BusyError", PyExc_RuntimeError);
  PyObject* notFound = PyErr_NewExceptionWithDoc(
      "vorn.NotFoundError", "select() named a snapshot or configuration the design does not have.", PyExc_LookupError,
      nullptr);
  if (notFound == nullptr) throw py::error_already_set();
  Py_INCREF(notFound);  // one for the module, one kept for raising
  if (PyModule_AddObject(m.ptr(), "NotFoundError", notFound) != 0) throw py::error_already_set();
  SetErrorTypes(closed.ptr(), busy.ptr(), notFound);
  BindObjects(m);
  BindTable(m);
  BindDesign(m);
  BindImport(m);
}
