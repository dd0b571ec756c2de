// Constraint values as Python values, and an object's own constraints: every
// stored key, whether the key tables know it or not.
#ifndef VORN_PYTHON_CONSTRAINTS_H
#define VORN_PYTHON_CONSTRAINTS_H

#include "session.h"
#include "vorn/vorn_ext.h"

namespace vorn_py {

// The value type code (vorn_ext.h); 3 (text) where the library does not say.
int ValueType(iVORN_Constraint* c);
// The value by its type: None, int, float, str, or a list of int or float.
py::object ConstraintValue(iVORN_Constraint* c);
// (name, value) pairs in stored order, a key stored twice listed twice;
// empty for null (a library without the face).
py::list OwnConstraints(iVORN_OwnConstraints* own);

}  // namespace vorn_py

#endif
