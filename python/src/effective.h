// The effective() methods: the values that apply to an object with their
// sources, as the vorn command's get --effective computes them.
#ifndef VORN_PYTHON_EFFECTIVE_H
#define VORN_PYTHON_EFFECTIVE_H

#include "types.h"

namespace vorn_py {

PyObject* ENetEffective(PyObject* self, PyObject*);
PyObject* PNetEffective(PyObject* self, PyObject*);
PyObject* LayerEffective(PyObject* self, PyObject*);
PyObject* NetClassRuleEffective(PyObject* self, PyObject*);

// The docstring the methods share.
extern const char* const kEffectiveDoc;

}  // namespace vorn_py

#endif
