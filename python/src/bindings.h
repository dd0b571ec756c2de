// The parts of the module, bound in module.cc.
#ifndef VORN_PYTHON_BINDINGS_H
#define VORN_PYTHON_BINDINGS_H

#include "handle.h"

namespace vorn_py {

// A constraint read whole and released, or None for null.
py::object ReadConstraint(iVORN_Constraint* c);

void BindValues(py::module_& m);
void BindObjects(py::module_& m);
void BindDesign(py::module_& m);

}  // namespace vorn_py

#endif
