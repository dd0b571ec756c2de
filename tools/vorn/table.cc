// vorn table: one kind of object as a table, a row an object, its columns
// the members and constraint keys chosen, written as each object is read.
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "commands.h"
#include "session.h"
#include "table_formats.h"
#include "table_rows.h"
#include "table_units.h"

namespace vorn_tool {

namespace {

struct TableOptions {
  DesignOptions design;
  std::string kind;
  std::vector<std::string> columns;
  std::vector<std::string> wheres;
  std::string format = "csv";
};

// KEY=VALUE (the cell is VALUE) or KEY~PATTERN (the cell holds a match of
// the ECMAScript pattern), split at the first = or ~; false with error set.
bool ParseWhere(const std::string& text, TableWhere& where, std::string& error) {
  const auto at = text.find_first_of("=~");
  if (at == std::string::npos || at == 0) {
    error = "--where \"" + text + "\": give KEY=VALUE or KEY~PATTERN";
    return false;
  }
  where.column = text.substr(0, at);
  const std::string value = text.substr(at + 1);
  if (text[at] == '=') {
    where.test = [value](const std::string& cell) { return cell == value; };
    return true;
  }
  try {
    auto pattern = std::make_shared<const std::regex>(value, std::regex::ECMAScript);
    where.test = [pattern](const std::string& cell) { return std::regex_search(cell, *pattern); };
  } catch (const std::regex_error& e) {
    error = "--where \"" + text + "\": bad pattern: " + e.what();
    return false;
  }
  return true;
}

int RunTable(const TableOptions& options) {
  // One line each: what is wrong names itself.
  auto usage = [](const std::string& message) {
    PrintError(message);
    return kExitUsage;
  };
  std::string error;
  TableKind kind;
  if (!ParseTableKind(options.kind, kind, error)) return usage(error);
  std::vector<TableWhere> wheres;
  for (const auto& text : options.wheres) {
    TableWhere where;
    if (!ParseWhere(text, where, error)) return usage(error);
    wheres.push_back(std::move(where));
  }

  Session session;
  if (!session.OpenAndSelect(options.design, error)) {
    PrintError(error);
    return kExitFailed;
  }
  Table table(session.Api(), kind);
  if (!table.Prepare(options.columns, wheres, error)) return usage(error);

  // --units changes the text forms only, filters included, so that --where
  // tests what the table shows; JSON keeps the dump's values.
  Table::CellShow show;
  const LengthUnit unit = TextLengthUnit();
  if (options.format != "json" && unit != LengthUnit::kReadable) {
    show = [unit](const TableColumn& column, const TableCell& cell) { return CellTextIn(column, cell, unit); };
    table.FilterOn(show);
  }
  std::unique_ptr<TableWriter> writer = MakeTableWriter(options.format, std::cout, show);
  writer->Header(table.Columns());
  table.Start();
  std::vector<TableCell> cells;
  // Output that cannot be written (a full disk, a closed pipe) ends the walk;
  // the reason is reported at exit.
  while (std::cout && table.Next(cells)) writer->Row(cells);
  writer->Close();
  return kExitOk;
}

}  // namespace

void AddTableCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<TableOptions>();
  CLI::App* sub = app.add_subcommand("table", "Print one kind of object as a table (CSV, TSV, JSON or Markdown)");
  sub->add_option("PATH", options->design.path, "A description file, database file or directory, or project file (.prj)")
      ->required();
  sub->add_option("KIND", options->kind, "components, pins, nets, pairs, classes, layers or rules")->required();
  sub->add_option("--columns", options->columns,
                  "Columns, comma-separated: members (name, class, ...) and constraint keys (default: per kind)")
      ->delimiter(',');
  sub->add_option("--where", options->wheres,
                  "KEY=VALUE keeps rows whose column is VALUE; KEY~PATTERN rows whose column matches the "
                  "ECMAScript pattern; repeat for more, all must hold");
  sub->add_option("--format", options->format, "csv (default), tsv, json or markdown")
      ->check(CLI::IsMember({"csv", "tsv", "json", "markdown"}));
  sub->add_option("-s,--snapshot", options->design.snapshot, "The snapshot (default: the first)");
  sub->add_option("-c,--config", options->design.config, "The configuration (default: the snapshot's first)");
  AddUnitsOption(*sub, std::string("Show the lengths of csv, tsv and markdown in this unit (") + LengthUnitWords() +
                           "); default, and always in json: metres, constraints as stored");
  sub->footer(
      "Default columns: components name,value,model,tech,pin_count; pins ref,component,pnet,direction_text;\n"
      "nets name,class,rule,dif_pair,pnets; pairs name,first,second; classes full_name,name,parent;\n"
      "layers name,number,conductor,plane,thickness,dielectric_constant; rules name.\n"
      "A constraint column shows the constraint's text, empty where the object has none.\n"
      "With --units, a length cell of csv, tsv and markdown is its number in that unit and the unit's name,\n"
      "and --where tests that text.");
  commands.emplace_back(sub, [options] { return RunTable(*options); });
}

}  // namespace vorn_tool
