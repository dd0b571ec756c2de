// vorn report: one configuration as a self-contained HTML page, or its
// stackup alone as an SVG file.
#include <memory>
#include <utility>

#include "check_run.h"
#include "commands.h"
#include "output.h"
#include "report_collect.h"
#include "report_page.h"
#include "stackup_svg.h"

namespace vorn_tool {

namespace {

struct ReportOptions {
  DesignOptions design;
  DesignOptions other;  // path empty without --diff
  std::string output;
  std::string stackupSvg;
  std::string rules;  // empty without --rules
};

// The findings of the rules on the open design, as vorn check finds them
// (without a baseline, failing at error); the rules no net names, which the
// walk leaves out and findings can name, join the page's rules.
std::unique_ptr<CheckReport> Check(Session& session, const Rules& rules, const ReportOptions& options,
                                   ReportData& data) {
  auto report = std::make_unique<CheckReport>();
  CheckDesign read;
  RunRules(session.Api(), rules, *report, &read);
  for (const Json& rule : read.rules) data.AddUnnamedRule(rule);
  report->design = options.design.path;
  report->snapshot = session.Selected().snapshot;
  report->config = session.Selected().config;
  return report;
}

int RunReport(const ReportOptions& options) {
  if (options.output.empty() && options.stackupSvg.empty()) {
    PrintError("nothing to write: give --output FILE, --stackup-svg FILE or both");
    return kExitUsage;
  }
  std::string error;
  // A rules file is read first: its errors are vorn check's, and nothing is written.
  Rules rules;
  if (!options.rules.empty() && !LoadRules(options.rules, rules, error)) {
    PrintError(error);
    return kExitUsage;
  }
  ReportData data;
  std::unique_ptr<ReportDiff> diff;
  std::unique_ptr<CheckReport> check;
  if (options.other.path.empty()) {
    Session session;
    if (!session.OpenAndSelect(options.design, error)) {
      PrintError(error);
      return kExitFailed;
    }
    data.side = InfoOf(session);
    CollectReport(session, data);
    if (!options.rules.empty()) check = Check(session, rules, options, data);
  } else {
    // The other design is the old side: "added" is what only this one has.
    diff = std::make_unique<ReportDiff>();
    Session other, mine;
    if (!OpenBoth(options.other, options.design, other, mine, error)) {
      PrintError(error);
      return kExitFailed;
    }
    CollectReport(mine, data);
    data.side = InfoOf(mine);
    if (!options.rules.empty()) check = Check(mine, rules, options, data);
    DiffSessions(other, mine, DiffScope{}, [&diff](ObjectDiff&& d) { diff->diffs.push_back(std::move(d)); });
    diff->otherWhere = other.Where();
    diff->Index();
  }
  if (!options.stackupSvg.empty() && !WriteOutputFile(options.stackupSvg, StackupSvg(data.layers, {}, true))) {
    return kExitWriteFailed;
  }
  if (!options.output.empty() && !WriteOutputFile(options.output, ReportPage(data, diff.get(), check.get()))) {
    return kExitWriteFailed;
  }
  return kExitOk;
}

}  // namespace

void AddReportCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App* sub = app.add_subcommand("report", "Write one configuration as a self-contained HTML page");
  sub->add_option("DESIGN", options->design.path, "A description file, database file or directory, or project file")
      ->required();
  sub->add_option("-s,--snapshot", options->design.snapshot, "The snapshot (default: the first)");
  sub->add_option("-c,--config", options->design.config, "The configuration (default: the snapshot's first)");
  sub->add_option("-o,--output", options->output, "The HTML page to write");
  AddUnitsOption(*sub);
  sub->add_option("--stackup-svg", options->stackupSvg, "Also (or only) write the stackup drawing as an SVG file");
  sub->add_option("--rules", options->rules,
                  "Show the findings of this rules file (vorn check's; docs/check.md) at the top of the page")
      ->type_name("RULES");
  sub->add_option("--diff", options->other.path, "Mark what differs from this design");
  sub->add_option("--diff-snapshot", options->other.snapshot,
                  "The other design's snapshot (default: the one --snapshot names, else the first)");
  sub->add_option("--diff-config", options->other.config,
                  "The other design's configuration (default: the one --config names, else the snapshot's first)");
  commands.emplace_back(sub, [options] {
    ReportOptions chosen = *options;
    if (chosen.other.snapshot.empty()) chosen.other.snapshot = chosen.design.snapshot;
    if (chosen.other.config.empty()) chosen.other.config = chosen.design.config;
    return RunReport(chosen);
  });
}

}  // namespace vorn_tool
