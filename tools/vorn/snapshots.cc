// vorn snapshots: the snapshots of a design, their top-level blocks and their
// configurations.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "session.h"
#include "walk.h"

namespace vorn_tool {

namespace {

struct SnapshotsOptions {
  std::string path;
  bool json = false;
};

int RunSnapshots(const SnapshotsOptions& options) {
  std::string error;
  Session session;
  if (!session.Open(options.path, error)) {
    PrintError(error);
    return kExitFailed;
  }
  if (options.json) {
    Json doc;
    doc["snapshots"] = SnapshotsJson(session.Snapshots());
    std::cout << doc.dump(2) << '\n';
  } else {
    for (const auto& s : session.Snapshots()) {
      std::cout << s.name << '\n';
      for (const auto& block : s.blocks) std::cout << "  block " << block << '\n';
      for (const auto& config : s.configs) std::cout << "  config " << config << '\n';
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
  sub->add_flag("--json", options->json, "Write one JSON document instead of text");
  commands.emplace_back(sub, [options] { return RunSnapshots(*options); });
}

}  // namespace vorn_tool
