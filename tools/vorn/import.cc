// vorn import: a description file or a KiCad board to a database. The input
// is recognised by its content first and its name second; anything that is
// not one of the two is refused with what to do instead.
#include <sqlite3.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "discretes.h"
#include "halvex/import.h"
#include "input_kind.h"
#include "progress.h"

namespace vorn_tool {

namespace {

struct ImportOptions {
  std::string input;
  std::string output;
  bool force = false;
  std::string discretes;
  bool quiet = false;
};

bool ImportBoard(const ImportOptions& options, std::string& error, size_t& warningCount) {
  Halvex::KicadImportOptions kicad;
  kicad.force = options.force;
  kicad.discretes = options.discretes;
  Progress progress(options.quiet);
  if (progress.Shown()) {
    kicad.progress = [&progress](uint64_t done, uint64_t total) {
      // Small boards are read before anyone could read the line.
      if (total >= (uint64_t{1} << 20)) progress.Update("reading the board (bytes)", done, total);
    };
  }
  std::vector<std::string> warnings;
  const bool ok = Halvex::ImportKicadBoard(options.input, options.output, kicad, error, warnings);
  progress.Clear();
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
  warningCount = warnings.size();
  return ok;
}

// "12 components, 80 pins, ..." from the database just written.
std::string Summary(const std::string& db, size_t warnings) {
  struct Counted {
    const char* table;
    const char* one;
    const char* many;
  };
  static const Counted kCounts[] = {{"component", "component", "components"},
                                    {"pin", "pin", "pins"},
                                    {"electrical_net", "net", "nets"},
                                    {"constraint_class", "class", "classes"},
                                    {"layer", "layer", "layers"},
                                    {"diff_pair", "pair", "pairs"}};
  sqlite3* handle = nullptr;
  std::string out;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    for (const auto& counted : kCounts) {
      sqlite3_stmt* query = nullptr;
      const std::string sql = std::string("SELECT COUNT(*) FROM ") + counted.table;
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &query, nullptr) == SQLITE_OK &&
          sqlite3_step(query) == SQLITE_ROW) {
        const sqlite3_int64 n = sqlite3_column_int64(query, 0);
        out += std::to_string(n) + " " + (n == 1 ? counted.one : counted.many) + ", ";
      }
      sqlite3_finalize(query);
    }
  }
  sqlite3_close(handle);
  return out + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

// What to say about an input that is not imported; empty for one that is.
std::string Refusal(const std::string& path, InputKind kind) {
  switch (kind) {
    case InputKind::kMissing:
      return path + ": no such file";
    case InputKind::kNotRegular:
      return path + ": not a regular file (a pipe, device or socket cannot be imported)";
    case InputKind::kDatabase:
    case InputKind::kDatabaseDir:
      return path + ": already a design database; read it with vorn dump " + path;
    case InputKind::kDirectory:
      return path + ": a directory; import a description (.json) or a KiCad board (.kicad_pcb)";
    case InputKind::kKicadProject:
    case InputKind::kKicadSchematic:
      return KicadAdvice(path, kind);
    case InputKind::kOther:
      return path + ": neither a design description (JSON) nor a KiCad board (.kicad_pcb)";
    case InputKind::kDescription:
    case InputKind::kKicadBoard:
      break;
  }
  return {};
}

int RunImport(const ImportOptions& options) {
  const InputKind kind = RecogniseInput(options.input);
  const std::string refusal = Refusal(options.input, kind);
  if (!refusal.empty()) {
    PrintError(refusal);
    return kExitFailed;
  }
  if (!options.discretes.empty() && kind != InputKind::kKicadBoard) {
    PrintError("--discretes is for a KiCad board; a description gives DSN_DISCRETES itself");
    return kExitUsage;
  }
  std::string error;
  size_t warnings = 0;
  const bool ok = kind == InputKind::kKicadBoard
                      ? ImportBoard(options, error, warnings)
                      : Halvex::ImportDescription(options.input, options.output, options.force, error);
  if (!ok) {
    PrintError(error.empty() ? options.input + ": import failed" : error);
    return kExitFailed;
  }
  std::string db = options.output;
  if (!db.empty() && db.back() != '/') db += '/';
  db += "design.db";
  std::cout << db << ": " << Summary(db, warnings) << '\n';
  return kExitOk;
}

}  // namespace

void AddImportCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* sub = app.add_subcommand("import", "Write a database from a design description or a KiCad board");
  sub->add_option("INPUT", options->input,
                  "The description file (JSON), or a KiCad board (.kicad_pcb) with its .kicad_pro beside it")
      ->required();
  sub->add_option("-o,--output", options->output, "The database directory to write DIR/design.db in")
      ->required();
  sub->add_flag("-f,--force", options->force, "Replace an existing DIR/design.db");
  sub->add_option("--discretes", options->discretes,
                  "For a KiCad board: the DSN_DISCRETES classification by reference prefix, as "
                  "RESISTOR=R,RN;CAPACITOR=C (types IC, RESISTOR, CAPACITOR, INDUCTOR, CONNECTOR, DIODE)")
      ->check([](const std::string& text) {
        const std::string problem = DiscretesProblem(text);
        return problem;
      });
  sub->add_flag("-q,--quiet", options->quiet, "No progress on stderr, even on a terminal");
  commands.emplace_back(sub, [options] { return RunImport(*options); });
}

}  // namespace vorn_tool
