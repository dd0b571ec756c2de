// vorn import: a description file to a database.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "halvex/import.h"

namespace vorn_tool {

namespace {

struct ImportOptions {
  std::string description;
  std::string output;
  bool force = false;
};

int RunImport(const ImportOptions& options) {
  std::string error;
  if (!Halvex::ImportDescription(options.description, options.output, options.force, error)) {
    PrintError(error.empty() ? options.description + ": import failed" : error);
    return kExitFailed;
  }
  std::string db = options.output;
  if (!db.empty() && db.back() != '/') db += '/';
  std::cout << db << "design.db\n";
  return kExitOk;
}

}  // namespace

void AddImportCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* sub = app.add_subcommand("import", "Write a database from a design description");
  sub->add_option("DESCRIPTION", options->description, "The description file (JSON)")->required();
  sub->add_option("-o,--output", options->output, "The database directory to write DIR/design.db in")
      ->required();
  sub->add_flag("-f,--force", options->force, "Replace an existing DIR/design.db");
  commands.emplace_back(sub, [options] { return RunImport(*options); });
}

}  // namespace vorn_tool
