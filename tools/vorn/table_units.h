// The cells of vorn table's text formats with --units: a length in the unit
// chosen, the unit's name after the number, as the other text outputs write
// lengths. Without a unit, and in JSON, a cell is its value as the dump gives
// it (metres for the members, the stored text for constraints).
#ifndef VORN_TOOLS_VORN_TABLE_UNITS_H
#define VORN_TOOLS_VORN_TABLE_UNITS_H

#include <string>

#include "table_rows.h"
#include "units.h"

namespace vorn_tool {

// The member columns that hold a length in metres (a layer's thickness and
// trace_width).
bool IsLengthMember(const std::string& member);

// The cell's text with lengths in unit: a length member's number, and a
// length key's constraint whose text is a plain number (nanometres; a text
// such as "5mil" stays as written). Anything else, and every cell with
// kReadable, is CellText(cell).
std::string CellTextIn(const TableColumn& column, const TableCell& cell, LengthUnit unit);

}  // namespace vorn_tool

#endif
