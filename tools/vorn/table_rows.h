// The rows of a table: one object of a kind a row, read by the walk as the
// dump gives it, its cells the members and constraint keys chosen. Shared by
// vorn table and the Python module's Design.table, so both read objects one
// way. Objects are read one at a time, as rows are asked for.
#ifndef VORN_TOOLS_VORN_TABLE_ROWS_H
#define VORN_TOOLS_VORN_TABLE_ROWS_H

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "walk.h"

namespace vorn_tool {

enum class TableKind { kComponents, kPins, kNets, kPairs, kClasses, kLayers, kRules };

// "components, pins, nets, pairs, classes, layers, rules".
std::string TableKindNames();
// False with error set ("unknown kind ... (did you mean ...?)").
bool ParseTableKind(const std::string& word, TableKind& kind, std::string& error);

// The members of a kind's objects that can be columns (scalars and lists of
// names), in the dump's order, and the default columns.
const std::vector<std::string>& TableMembers(TableKind kind);
const std::vector<std::string>& DefaultColumns(TableKind kind);

struct TableColumn {
  std::string name;
  bool constraint = false;  // a constraint key, else a member
};

// A cell: the member's value as the dump gives it, or a constraint's text;
// null where the object has no such constraint (or the member is null).
using TableCell = Json;
// A cell as text: strings as they are, null as "", other values as compact
// JSON (true, 0.5, ["A","B"]).
std::string CellText(const TableCell& cell);

// Keeps a row when test(CellText(the column's cell)) is true.
struct TableWhere {
  std::string column;
  std::function<bool(const std::string&)> test;
};

// Hands out a kind's objects one at a time, as the walk reads them, without
// the lists of objects they hold (a component's pins, a class's children).
// Constraint classes come parent first, each top-level class's tree read
// whole before its rows are handed out; the pins are every component's pins,
// then the pins of no component that the nets and pins lead to.
class ObjectCursor {
 public:
  ObjectCursor(iGetVORNDataAPI& api, TableKind kind);
  ~ObjectCursor();
  ObjectCursor(const ObjectCursor&) = delete;
  ObjectCursor& operator=(const ObjectCursor&) = delete;
  // The next object as the dump gives it; false at the end.
  bool Next(Json& object);

 private:
  class Pull;
  bool NextPin(Json& object);
  bool NextClass(Json& object);
  bool NextRule(Json& object);

  iGetVORNDataAPI& api_;
  TableKind kind_;
  std::unique_ptr<Pull> outer_;
  std::unique_ptr<Pull> inner_;  // a component's pins
  std::vector<Owned<iVORN_Pin>> otherPins_;
  size_t position_ = 0;  // in otherPins_, or the rule list
  int stage_ = 0;
  std::deque<Json> queued_;  // the classes of one tree, parent first
};

class Table {
 public:
  Table(iGetVORNDataAPI& api, TableKind kind) : api_(api), kind_(kind) {}

  // Takes the columns named (empty: the kind's defaults) and the filters'
  // columns. A name is a member of the kind, else a constraint key: one the
  // key vocabulary lists, or one some object of the kind stores (found by a
  // pass over the objects, made only for keys outside the vocabulary).
  // False with error set, naming the first column that is neither, with a
  // near name where there is one.
  bool Prepare(const std::vector<std::string>& columns, const std::vector<TableWhere>& wheres, std::string& error);
  const std::vector<TableColumn>& Columns() const { return columns_; }

  // Starts the walk; Next gives the cells of the next row the filters keep,
  // in column order, and false at the end.
  void Start();
  bool Next(std::vector<TableCell>& cells);

  // The text a filter tests a cell by; CellText unless set (vorn table sets
  // the text it writes, lengths in the unit --units chose).
  using CellShow = std::function<std::string(const TableColumn&, const TableCell&)>;
  void FilterOn(CellShow show) { show_ = std::move(show); }

 private:
  struct Filter {
    size_t cell;  // in the cells of every column, the shown ones first
    std::function<bool(const std::string&)> test;
  };
  // Member, vocabulary key or "" when neither; error set when it cannot be one.
  bool Resolve(const std::string& name, TableColumn& column, bool& known, std::string& error) const;

  iGetVORNDataAPI& api_;
  TableKind kind_;
  std::vector<TableColumn> columns_;  // shown
  std::vector<TableColumn> read_;     // shown, then the filters' others
  std::vector<Filter> filters_;
  CellShow show_;
  std::unique_ptr<ObjectCursor> cursor_;
};

// The name of candidates nearest to word, when near enough to be a likely
// slip (case aside, or a letter or two); else "".
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace vorn_tool

#endif
