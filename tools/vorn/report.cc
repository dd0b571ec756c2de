// vorn report: one configuration as a self-contained HTML page, or its
// stackup alone as an SVG file.
#include <memory>
#include <utility>

#include "commands.h"
#include "output.h"
#include "report_page.h"
#include "stackup_svg.h"

namespace vorn_tool {

namespace {

struct ReportOptions {
  DesignOptions design;
  DesignOptions other;  // path empty without --diff
  std::string output;
  std::string stackupSvg;
};

int RunReport(const ReportOptions& options) {
  if (options.output.empty() && options.stackupSvg.empty()) {
    PrintError("nothing to write: give --output FILE, --stackup-svg FILE or both");
    return kExitUsage;
  }
  ReportData data;
  auto collect = [&data](const char* list, const Json& object) { data.Add(list, object); };
  std::unique_ptr<ReportDiff> diff;
  std::string error;
  if (options.other.path.empty()) {
    if (!WalkDesign(options.design, collect, data.side, error)) {
      PrintError(error);
      return kExitFailed;
    }
  } else {
    // The other design is the old side: "added" is what only this one has.
    diff = std::make_unique<ReportDiff>();
    Session other, mine;
    if (!OpenBoth(options.other, options.design, other, mine, error)) {
      PrintError(error);
      return kExitFailed;
    }
    WalkSession(mine, collect);
    data.side = InfoOf(mine);
    DiffSessions(other, mine, DiffScope{}, [&diff](ObjectDiff&& d) { diff->diffs.push_back(std::move(d)); });
    diff->otherWhere = other.Where();
    diff->Index();
  }
  if (!options.stackupSvg.empty() && !WriteOutputFile(options.stackupSvg, StackupSvg(data.layers, {}, true))) {
    return kExitWriteFailed;
  }
  if (!options.output.empty() && !WriteOutputFile(options.output, ReportPage(data, diff.get()))) {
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
