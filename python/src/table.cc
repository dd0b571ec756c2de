// Design.table: the rows of vorn table as an iterator of dicts. The rows come
// from the command's own table code (tools/vorn/table_rows.cc), so the module
// and the command read an object one way.
#include <pybind11/stl.h>

#include "bindings.h"
#include "json_python.h"
#include "vorn/table_rows.h"

namespace vorn_py {

namespace {

using vorn_tool::Json;


// The table's walk, held under a lease so that closing the design releases
// the library objects it stands on before the design goes.
struct TableRows {
  std::shared_ptr<Session> session;
  std::shared_ptr<Lease> lease;
  vorn_tool::Table* table = nullptr;
  std::vector<py::object> names;  // the column names as str
  unsigned generation = 0;
  bool done = false;

  py::dict Next() {
    if (done) throw py::stop_iteration();
    if (!lease->alive()) throw ClosedError("the design is closed");
    session->Api();  // ClosedError, BusyError
    if (session->generation != generation)
      throw std::runtime_error("the design's selection changed since this table was started");
    std::vector<vorn_tool::TableCell> cells;
    if (!table->Next(cells)) {
      done = true;
      lease->Drop();
      throw py::stop_iteration();
    }
    py::dict row;
    for (size_t i = 0; i < cells.size() && i < names.size(); ++i) row[names[i]] = JsonToPython(cells[i], true);
    return row;
  }
};

TableRows MakeTable(const std::shared_ptr<Session>& s, py::handle kindArg, py::object columnsArg, py::object whereArg) {
  iGetVORNDataAPI* api = s->Api();
  if (s->generation == 0) throw std::runtime_error("table() reads the selection: call select(snapshot, config) first");
  const Arg kindText = KeyArg(kindArg.ptr(), "kind");
  vorn_tool::TableKind kind;
  std::string error;
  if (!vorn_tool::ParseTableKind(kindText.text, kind, error)) throw py::value_error(error);

  std::vector<std::string> columns;
  if (!columnsArg.is_none()) {
    if (py::isinstance<py::str>(columnsArg)) throw py::type_error("columns must be a list of names, not one str");
    for (py::handle c : columnsArg) columns.emplace_back(KeyArg(c.ptr(), "column").text);
  }
  std::vector<vorn_tool::TableWhere> wheres;
  if (!whereArg.is_none()) {
    const py::module_ re = py::module_::import("re");
    const py::object patternType = re.attr("Pattern");
    for (auto item : py::cast<py::dict>(whereArg)) {
      vorn_tool::TableWhere where;
      where.column = KeyArg(item.first.ptr(), "where key").text;
      py::object value = py::reinterpret_borrow<py::object>(item.second);
      if (py::isinstance(value, patternType)) {
        // Python's own patterns, searched on the cell's text (held with the GIL).
        where.test = [value](const std::string& cell) { return py::bool_(value.attr("search")(Str(cell))); };
      } else if (py::isinstance<py::str>(value)) {
        const std::string wanted = KeyArg(value.ptr(), "where value").text;
        where.test = [wanted](const std::string& cell) { return cell == wanted; };
      } else {
        throw py::type_error("a where value is a str (the cell's text exactly) or a re.Pattern (searched)");
      }
      wheres.push_back(std::move(where));
    }
  }

  auto table = std::make_unique<vorn_tool::Table>(*api, kind);
  if (!table->Prepare(columns, wheres, error)) throw py::value_error(error);
  table->Start();
  TableRows rows;
  rows.session = s;
  rows.generation = s->generation;
  for (const auto& column : table->Columns()) rows.names.push_back(Str(column.name));
  rows.table = table.get();
  rows.lease = std::make_shared<Lease>(*s, table.release(), [](void* p) { delete static_cast<vorn_tool::Table*>(p); });
  return rows;
}

}  // namespace

py::object DesignTable(const std::shared_ptr<Session>& s, py::handle kind, py::object columns, py::object where) {
  return py::cast(MakeTable(s, kind, std::move(columns), std::move(where)));
}

void BindTable(py::module_& m) {
  const py::metaclass plainType(reinterpret_cast<PyObject*>(&PyType_Type));
  py::class_<TableRows> rows(m, "TableIterator", "The rows of Design.table, one dict a row, read as they are asked for.",
                             plainType, py::is_final());
  if (PyObject_DelAttrString(rows.ptr(), "__init__") != 0) PyErr_Clear();
  rows.def(
          "__iter__", [](py::object self) { return self; }, "The iterator itself.")
      .def(
          "__next__", [](TableRows& r) { return r.Next(); }, "The next row.");
}

}  // namespace vorn_py
