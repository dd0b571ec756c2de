/*
 * Turns a parsed JSON tree into Python values by recursion on the node type: scalars convert
 * directly, arrays element by element, and objects become dicts or a single cell text.
 */
#include "json_python.h"

#include "vorn/table_rows.h"

namespace vorn_py {

py::object JsonToPython(const vorn_tool::Json& value, bool objectsAsCells) {
  using Json = vorn_tool::Json;
  switch (value.type()) {
    case Json::value_t::null:
      return py::none();
    case Json::value_t::boolean:
      return py::bool_(value.get<bool>());
    case Json::value_t::number_integer:
      return py::int_(value.get<long long>());
    // Kept apart from signed integers so that values above the long long range, such as
    // 18446744073709551615, stay exact.
    case Json::value_t::number_unsigned:
      return py::int_(value.get<unsigned long long>());
    case Json::value_t::number_float:
      return py::float_(value.get<double>());
    case Json::value_t::string:
      return Str(value.get<std::string>());
    case Json::value_t::array: {
      py::list out;
      for (const auto& element : value) out.append(JsonToPython(element, objectsAsCells));
      return std::move(out);
    }
    default: {
      if (objectsAsCells) return Str(vorn_tool::CellText(value));
      py::dict out;
      // objectsAsCells is false on this path, so the call can leave it at its default.
      for (auto it = value.begin(); it != value.end(); ++it) out[Str(it.key())] = JsonToPython(it.value());
      return std::move(out);
    }
  }
}

}  // namespace vorn_py
