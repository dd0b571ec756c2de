// The forms vorn table writes rows in, one row at a time as it is read:
//   csv       RFC 4180: a header line, CRLF line ends; a field holding a
//             comma, a quote, CR or LF is quoted, its quotes doubled; bytes
//             as they are (UTF-8 stays UTF-8)
//   tsv       a header line, LF line ends; tab, LF, CR and backslash in a
//             field written as \t \n \r \\.
//   json      one JSON array, an object a line, keyed by column in column
//             order, values typed as the dump gives them
//   markdown  a pipe table; | and \ escaped with \, a line break as <br>
#ifndef VORN_TOOLS_VORN_TABLE_FORMATS_H
#define VORN_TOOLS_VORN_TABLE_FORMATS_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "table_rows.h"

namespace vorn_tool {

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  virtual void Header(const std::vector<TableColumn>& columns) = 0;
  virtual void Row(const std::vector<TableCell>& cells) = 0;
  // After the last row.
  virtual void Close() {}
};

// "csv", "tsv", "json", "markdown"; null for any other name. The text forms
// write each cell as show gives it (CellText when empty); JSON writes the
// values themselves.
std::unique_ptr<TableWriter> MakeTableWriter(const std::string& format, std::ostream& out,
                                             Table::CellShow show = Table::CellShow());

// One field in CSV (quoted where it must be), and in TSV.
std::string CsvField(const std::string& text);
std::string TsvField(const std::string& text);
std::string MarkdownCell(const std::string& text);

}  // namespace vorn_tool

#endif
