// vorn check: a design's constraints against a team's rules, as a CI gate.
// Exit 0 when no finding reaches --fail-on, 1 when one does, 2 for bad
// usage, rules, baseline or design, with nothing written to --output.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "check_example.h"
#include "check_os.h"
#include "check_run.h"
#include "commands.h"
#include "halvex/import.h"
#include "input_kind.h"
#include "output.h"
#include "session.h"
#include "units.h"

namespace vorn_tool {

namespace {

// Filled in while the command line is parsed. An empty string means that the option was not given,
// which is how RunCheck and Emit read rules, output, baseline and writeBaseline.
struct CheckOptions {
  DesignOptions design;
  std::string rules;
  std::string format = "text";
  std::string output;
  std::string failOn = "error";
  std::string baseline;
  std::string writeBaseline;
  bool exampleRules = false;
};

int Trouble(const std::string& message) {
  PrintError(message);
  return kExitUsage;
}

// A KiCad board is imported into a scratch directory, never beside it, and
// the design is read from there.
bool ImportBoard(const std::string& board, ScratchDir& scratch, std::string& error) {
  // Made here and not earlier, because RunCheck takes a scratch path that is not empty as the sign
  // that a board was imported.
  if (!scratch.Make("vorn-check-", error)) return false;
  Halvex::KicadImportOptions options;
  std::vector<std::string> warnings;
  if (!Halvex::ImportKicadBoard(board, scratch.Path(), options, error, warnings)) {
    // Trouble prints whatever error holds, so a failed import without a reason gets one here.
    if (error.empty()) error = board + ": import failed";
    return false;
  }
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
  return true;
}

std::string Render(const CheckReport& report, const CheckOptions& options) {
  if (options.format == "json") return CheckJson(report);
  if (options.format == "sarif") return CheckSarif(report);
  if (options.format == "junit") return CheckJunit(report);
  if (options.format == "github") return CheckGithub(report);
  // Colour codes would spoil a file or a pipe, so the report must be going to a terminal. NO_COLOR
  // counts as soon as it is set, even to an empty value, since just its presence is tested.
  const bool colour = options.output.empty() && os::StdoutIsTerminal() && std::getenv("NO_COLOR") == nullptr;
  return CheckText(report, colour);
}

bool Emit(const std::string& path, const std::string& text) {
  if (!path.empty()) return WriteOutputFile(path, text);
  std::cout << text;
  return true;
}

int RunCheck(const CheckOptions& options) {
  // Stands before the two checks below because it needs neither a design nor rules. For the same
  // reason those are tested by hand and not marked as required on the command line.
  if (options.exampleRules) return Emit(options.output, ExampleRules()) ? kExitOk : kExitWriteFailed;
  if (options.design.path.empty()) return Trouble("check: DESIGN is required (or --example-rules)");
  if (options.rules.empty()) return Trouble("check: --rules is required (vorn check --example-rules prints a start)");

  Rules rules;
  std::string error;
  if (!LoadRules(options.rules, rules, error)) return Trouble(error);
  // Null means that no baseline was asked for, which is different from one that was loaded and is
  // empty. The report later gets the raw pointer, so this owner has to live until the report has
  // been rendered and written.
  std::unique_ptr<Baseline> baseline;
  if (!options.baseline.empty()) {
    baseline = std::make_unique<Baseline>();
    if (!LoadBaseline(options.baseline, *baseline, error)) return Trouble(error);
  }

  ScratchDir scratch;  // outlives the session, which reads from it
  // A copy, because the path may be turned to the scratch directory; options.design.path keeps the
  // user's own name for the report and the messages.
  DesignOptions design = options.design;
  if (RecogniseInput(design.path) == InputKind::kKicadBoard) {
    if (!ImportBoard(design.path, scratch, error)) return Trouble(error);
    design.path = scratch.Path();
  }
  CheckReport report;
  {
    // The session ends with this block, so whatever the report needs from it has to be put into
    // the report in here.
    Session session;
    if (!session.OpenAndSelect(design, error)) {
      // Messages name the board, not the scratch directory.
      if (!scratch.Path().empty()) error = options.design.path + ": " + error;
      return Trouble(error);
    }
    RunRules(session.Api(), rules, report);
    report.snapshot = session.Selected().snapshot;
    report.config = session.Selected().config;
  }
  if (baseline) ApplyBaseline(*baseline, report.findings);

  report.design = options.design.path;
  report.failNever = options.failOn == "never";
  // "never" is no severity, so it travels as a flag of its own; ParseSeverity would refuse it and
  // leave failOn as it was. The result can go unread because the option accepts just error,
  // warning and never.
  if (!report.failNever) ParseSeverity(options.failOn, report.failOn);
  report.baseline = baseline.get();

  const std::string text = Render(report, options);
  // The baseline file goes first: if it cannot be written, the findings are not written either.
  // Rendering is already done by then, so an exception from it leaves both files untouched.
  if (!options.writeBaseline.empty() && !WriteOutputFile(options.writeBaseline, CheckBaselineFile(report)))
    return kExitWriteFailed;
  if (!Emit(options.output, text)) return kExitWriteFailed;
  return report.FailingCount() > 0 ? kExitFailed : kExitOk;
}

}  // namespace

void AddCheckCommand(CLI::App& app, Commands& commands) {
  // The options below are bound to these fields by reference and filled after this function has
  // returned. The lambda given to commands holds a share of the object, which keeps the fields
  // alive through parsing and the run.
  auto options = std::make_shared<CheckOptions>();
  CLI::App* sub = app.add_subcommand("check", "Check a design's constraints against a rules file (a CI gate)");
  sub->add_option("DESIGN", options->design.path,
                  "A description file, database file or directory, project file (.prj), or KiCad board (.kicad_pcb)");
  sub->add_option("--rules", options->rules, "The rules file (TOML, or JSON); docs/check.md")->type_name("RULES");
  sub->add_option("-s,--snapshot", options->design.snapshot, "The snapshot (default: the first)");
  sub->add_option("-c,--config", options->design.config, "The configuration (default: the snapshot's first)");
  sub->add_option("--format", options->format, "How to write the findings: text, json, sarif, junit or github")
      ->check(CLI::IsMember({"text", "json", "sarif", "junit", "github"}));
  sub->add_option("-o,--output", options->output, "Write the findings to this file (whole, or not at all)");
  sub->add_option("--fail-on", options->failOn,
                  "Exit 1 when a finding of this severity or above counts: error (default), warning or never")
      ->check(CLI::IsMember({"error", "warning", "never"}));
  sub->add_option("--baseline", options->baseline,
                  "Findings of an earlier run (--write-baseline or --format json); only new ones count")
      ->type_name("FINDINGS");
  sub->add_option("--write-baseline", options->writeBaseline, "Also write this run's findings as a baseline file")
      ->type_name("PATH");
  AddUnitsOption(*sub, std::string("Write the lengths of the findings' messages in this unit (") + LengthUnitWords() +
                           "; default: the unit that reads best for each value), in every format");
  sub->add_flag("--example-rules", options->exampleRules, "Print a commented starting rules file, and exit");
  commands.emplace_back(sub, [options] {
    try {
      return RunCheck(*options);
    } catch (const std::exception& e) {
      // Exit 1 means findings: trouble is 2.
      return Trouble(std::string("internal error: ") + e.what());
    }
  });
}

}  // namespace vorn_tool
