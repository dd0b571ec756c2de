#include "table_units.h"

#include <charconv>
#include <system_error>

namespace vorn_tool {

bool IsLengthMember(const std::string& member) { return member == "thickness" || member == "trace_width"; }

std::string CellTextIn(const TableColumn& column, const TableCell& cell, LengthUnit unit) {
  if (unit == LengthUnit::kReadable) return CellText(cell);
  if (!column.constraint) {
    if (IsLengthMember(column.name) && cell.is_number()) return LengthIn(cell.get<double>(), unit);
    return CellText(cell);
  }
  if (!cell.is_string() || !IsLengthKey(column.name)) return CellText(cell);
  // Only a text that is its number in full: "100000" is nanometres, while
  // "5mil", " 7" or "1e5x" say something of their own.
  const auto& text = cell.get_ref<const std::string&>();
  double nanometres = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, nanometres);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) return text;
  return NanometresIn(nanometres, unit);
}

}  // namespace vorn_tool
