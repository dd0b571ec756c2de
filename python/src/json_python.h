// A JSON value of the command's (a finding, a table cell) as the Python value
// a user expects: None, bool, int, float, str, list, dict.
#ifndef VORN_PYTHON_JSON_PYTHON_H
#define VORN_PYTHON_JSON_PYTHON_H

#include "bindings.h"
#include "vorn/walk.h"

namespace vorn_py {

// The value; an object becomes a dict, or, with objectsAsCells, the text a
// table cell shows for it.
py::object JsonToPython(const vorn_tool::Json& value, bool objectsAsCells = false);

}  // namespace vorn_py

#endif
