// vorn snapshots: the snapshots of a design, their top-level blocks and their
// configurations.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "render.h"
#include "session.h"
#include "walk.h"

namespace vorn_tool {

namespace {

struct SnapshotsOptions {
  std::string path;
  DesignOptions output;  // only its JSON choice is used
};

int RunSnapshots(const SnapshotsOptions& options) {
  std::string error;
  Session session;
  if (!session.Open(options.path, error)) {
    PrintError(error);
    return kExitFailed;
  }
  const OutputForm form = options.output.Form();
  if (form != OutputForm::kText) {
    Json doc;
    doc["snapshots"] = SnapshotsJson(session.Snapshots());
    std::cout << JsonText(doc, form == OutputForm::kCompactJson ? -1 : 2) << '\n';
  } else {
    for (const auto& s : session.Snapshots()) {
      std::cout << Escaped(s.name) << '\n';
      for (const auto& block : s.blocks) std::cout << "  block " << Escaped(block) << '\n';
      for (const auto& config : s.configs) std::cout << "  config " << Escaped(config) << '\n';
    }
  }
  return kExitOk;
}

}  // namespace

void AddSnapshotsCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<SnapshotsOptions>();
  CLI::App* sub = app.add_subcommand("snapshots", "List a design's snapshots, their blocks and configurations");
  sub->add_option("PATH", options->path, "A description file, database file or directory, or project file (.prj)")
      ->required();
  AddJsonOptions(*sub, options->output);
  commands.emplace_back(sub, [options] { return RunSnapshots(*options); });
}

}  // namespace vorn_tool
