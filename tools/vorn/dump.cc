// vorn dump: every object of one configuration, with its values and
// constraints, as an indented tree or one JSON document.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "keys.h"
#include "render.h"
#include "session.h"
#include "walk.h"

namespace vorn_tool {

// Bumped when a member changes meaning or goes; new members do not bump it.
constexpr int kDumpFormat = 1;

namespace {

struct DumpOptions {
  DesignOptions design;
  std::vector<std::string> keys;
};

int RunDump(const DumpOptions& options) {
  std::string error;
  Session session;
  if (!session.OpenAndSelect(options.design, error)) {
    PrintError(error);
    return kExitFailed;
  }
  const Selection& selected = session.Selected();
  Json doc;
  doc["format"] = kDumpFormat;
  doc["path"] = options.design.path;
  doc["selection"] = {{"snapshot", selected.snapshot}, {"config", selected.config}, {"defaulted", selected.defaulted}};
  doc["snapshots"] = SnapshotsJson(session.Snapshots());
  Walker walker(session.Api(), KeysWith(options.keys));
  Json configuration = walker.Configuration();
  for (auto it = configuration.begin(); it != configuration.end(); ++it) doc[it.key()] = std::move(it.value());

  if (options.design.json) {
    std::cout << doc.dump(2) << '\n';
  } else {
    std::cout << "design " << options.design.path << '\n'
              << "snapshot \"" << selected.snapshot << "\", configuration \"" << selected.config << "\"";
    if (selected.defaulted) std::cout << " (the first; choose with --snapshot and --config)";
    std::cout << '\n';
    doc.erase("format");
    doc.erase("path");
    doc.erase("selection");
    RenderText(std::cout, doc);
  }
  std::cout.flush();
  if (!std::cout) {
    PrintError("cannot write the output");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

void AddDumpCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* sub = app.add_subcommand("dump", "Print every object of one configuration with its values and constraints");
  AddDesignOptions(*sub, options->design);
  sub->add_option("-k,--key", options->keys,
                  "Also look for this constraint key on every object (the key vocabulary is always looked for)");
  commands.emplace_back(sub, [options] { return RunDump(*options); });
}

}  // namespace vorn_tool
