// vorn import: a description file, a KiCad board or an IPC-2581 file to a database. The input
// is recognised by its content first and its name second; anything that is
// not one of the two is refused with what to do instead.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "discretes.h"
#include "halvex/import.h"
#include "input_kind.h"
#include "pin_kinds.h"
#include "progress.h"

namespace vorn_tool {

namespace {

struct ImportOptions {
  std::string input;
  std::string output;
  bool force = false;
  bool noImage = false;
  std::string discretes;
  bool quiet = false;
};

bool ImportBoard(const ImportOptions& options, Halvex::ImportSummary& summary, std::string& error,
                 size_t& warningCount) {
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
  const bool ok = Halvex::ImportKicadBoard(options.input, options.output, kicad, summary, error, warnings);
  progress.Clear();
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
  warningCount = warnings.size();
  return ok;
}

// An IPC-2581 file; the warnings' count per kind goes into kinds.
bool ImportIpc(const ImportOptions& options, Halvex::ImportSummary& summary, std::string& error,
               size_t& warningCount, std::string& kinds) {
  Halvex::Ipc2581ImportOptions ipc;
  ipc.force = options.force;
  ipc.image = !options.noImage;
  Progress progress(options.quiet);
  if (progress.Shown()) {
    ipc.progress = [&progress](uint64_t done, uint64_t total) {
      if (total >= (uint64_t{1} << 20)) progress.Update("reading the file (bytes)", done, total);
    };
  }
  Halvex::Ipc2581Warnings warnings;
  const bool ok = Halvex::ImportIpc2581(options.input, options.output, ipc, summary, error, warnings);
  progress.Clear();
  for (const std::string& warning : warnings.messages) PrintError("warning: " + warning);
  warningCount = static_cast<size_t>(warnings.total);
  for (const auto& [kind, count] : warnings.counts)
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
  return ok;
}

// "12 components, 80 pins, 2 mounting holes, ..." of what the import wrote,
// the pins counted as every command counts them (pin_kinds.h).
std::string Summary(const Halvex::ImportSummary& summary, size_t warnings) {
  PinTally pins;
  pins.AddKinds(summary.pinKinds);
  struct Counted {
    uint64_t n;
    const char* one;
    const char* many;
  };
  const Counted counts[] = {{summary.nets, "net", "nets"},
                            {summary.classes, "class", "classes"},
                            {summary.layers, "layer", "layers"},
                            {summary.pairs, "pair", "pairs"}};
  std::string out = std::to_string(summary.components) + (summary.components == 1 ? " component, " : " components, ") +
                    pins.Text() + ", ";
  for (const Counted& c : counts) out += std::to_string(c.n) + " " + (c.n == 1 ? c.one : c.many) + ", ";
  return out + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

// What to say about an input that is not imported; empty for one that is.
// The command names its own way to read a database and gives fuller KiCad advice.
std::string Refusal(const std::string& path, InputKind kind) {
  switch (kind) {
    case InputKind::kDatabase:
    case InputKind::kDatabaseDir:
      return Halvex::ImportRefusal(path, kind) + "; read it with vorn dump " + path;
    case InputKind::kKicadProject:
    case InputKind::kKicadSchematic:
      return KicadAdvice(path, kind);
    default:
      return Halvex::ImportRefusal(path, kind);
  }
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
  std::string kinds;
  Halvex::ImportSummary summary;
  const bool ok = kind == InputKind::kKicadBoard
                      ? ImportBoard(options, summary, error, warnings) &&
                            (!options.noImage || Halvex::RemoveDesignImage(options.output, error))
                  : kind == InputKind::kIpc2581 || kind == InputKind::kXml
                      ? ImportIpc(options, summary, error, warnings, kinds)
                      : Halvex::ImportDescription(options.input, options.output, options.force, !options.noImage,
                                                  summary, error);
  if (!ok) {
    PrintError(error.empty() ? options.input + ": import failed" : error);
    return kExitFailed;
  }
  std::string db = options.output;
  if (!db.empty() && db.back() != '/') db += '/';
  db += "design.db";
  std::cout << db << ": " << Summary(summary, warnings) << (kinds.empty() ? "" : " (" + kinds + ")") << '\n';
  return kExitOk;
}

}  // namespace

void AddImportCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* sub =
      app.add_subcommand("import", "Write a database from a design description, a KiCad board or an IPC-2581 file");
  sub->add_option("INPUT", options->input,
                  "The description file (JSON), a KiCad board (.kicad_pcb) with its .kicad_pro beside it, or an "
                  "IPC-2581 file (revision B, B1 or C; recognised by its root element)")
      ->required();
  sub->add_option("-o,--output", options->output, "The database directory to write DIR/design.db in")
      ->required();
  sub->add_flag("-f,--force", options->force, "Replace an existing DIR/design.db");
  sub->add_flag("--no-image", options->noImage,
                "Write no DIR/design.vimg beside the database (the design then opens by reading the database)");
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
