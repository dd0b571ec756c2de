// vorn import: a description file or a KiCad board to a database.
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "halvex/import.h"

namespace vorn_tool {

namespace {

struct ImportOptions {
  std::string description;
  std::string output;
  bool force = false;
  bool noImage = false;
  std::string discretes;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ImportBoard(const ImportOptions& options, std::string& error) {
  Halvex::KicadImportOptions kicad;
  kicad.force = options.force;
  kicad.discretes = options.discretes;
  // Progress only where someone watches, and only for boards that take a while.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int shown = -1;
  if (terminal) {
    kicad.progress = [&shown, &options](uint64_t done, uint64_t total) {
      if (total < (uint64_t{1} << 20)) return;
      const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
      if (percent == shown) return;
      shown = percent;
      std::cerr << "\rreading " << options.description << ": " << percent << "%" << std::flush;
    };
  }
  std::vector<std::string> warnings;
  const bool ok = Halvex::ImportKicadBoard(options.description, options.output, kicad, error, warnings);
  if (shown >= 0) std::cerr << "\n";
  for (const std::string& warning : warnings) std::cerr << "vorn: warning: " << warning << '\n';
  return ok;
}

int RunImport(const ImportOptions& options) {
  std::string error;
  const bool ok = EndsWith(options.description, ".kicad_pcb")
                      ? ImportBoard(options, error) && (!options.noImage || Halvex::RemoveDesignImage(options.output, error))
                      : Halvex::ImportDescription(options.description, options.output, options.force,
                                                  !options.noImage, error);
  if (!ok) {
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
  CLI::App* sub = app.add_subcommand("import", "Write a database from a design description or a KiCad board");
  sub->add_option("DESCRIPTION", options->description,
                  "The description file (JSON), or a KiCad board (.kicad_pcb) with its .kicad_pro beside it")
      ->required();
  sub->add_option("-o,--output", options->output, "The database directory to write DIR/design.db in")
      ->required();
  sub->add_flag("-f,--force", options->force, "Replace an existing DIR/design.db");
  sub->add_flag("--no-image", options->noImage,
                "Write no DIR/design.vimg beside the database (the design then opens by reading the database)");
  sub->add_option("--discretes", options->discretes,
                  "For a KiCad board: the DSN_DISCRETES classification by reference prefix, as "
                  "RESISTOR=R,RN;CAPACITOR=C");
  commands.emplace_back(sub, [options] { return RunImport(*options); });
}

}  // namespace vorn_tool
