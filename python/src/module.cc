// The vorn module: read access to circuit-board design constraints through
// the library's host interface.
#include "bindings.h"

PYBIND11_MODULE(vorn, m) {
  using namespace vorn_py;
  m.doc() =
      "Read access to the constraint data of circuit-board designs.\n\n"
      "    with vorn.open(path) as design:\n"
      "        design.select('Rev A', 'Default')\n"
      "        for net in design.enets:\n"
      "            print(net.name, net.constraint('IMPEDANCE'))\n\n"
      "Objects stay valid until their design closes; after that every use raises ClosedError. "
      "Use one design object per thread.";
  auto& closed = py::register_exception<ClosedError>(m, "ClosedError", PyExc_RuntimeError);
  auto& busy = py::register_exception<BusyError>(m, "BusyError", PyExc_RuntimeError);
  SetErrorTypes(closed.ptr(), busy.ptr());
  BindObjects(m);
  BindDesign(m);
}
