// vorn dump: every object of one configuration, with its values and
// constraints, as an indented tree, one JSON document or JSON lines. It is
// written as it is read, one object at a time.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "progress.h"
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
  const OutputForm form = options.design.Form();
  std::unique_ptr<Writer> writer = MakeWriter(form, std::cout);
  if (form == OutputForm::kText) {
    std::cout << "design " << Escaped(options.design.path) << '\n'
              << "snapshot \"" << Escaped(selected.snapshot) << "\", configuration \"" << Escaped(selected.config)
              << "\"";
    if (selected.defaulted) std::cout << " (the first; choose with --snapshot and --config)";
    std::cout << '\n';
  } else {
    writer->Member("format", kDumpFormat);
    writer->Member("units", UnitsJson());
    writer->Member("path", options.design.path);
    writer->Member("selection",
                   {{"snapshot", selected.snapshot}, {"config", selected.config}, {"defaulted", selected.defaulted}});
  }
  writer->Member("snapshots", SnapshotsJson(session.Snapshots()));
  // The first lines go out now, before the lists are counted.
  writer->Flush();
  std::cout.flush();

  Progress progress(options.design.quiet);
  Walker walker(session.Api());
  struct WriteFailed {};
  const char* list = nullptr;
  std::string what;
  try {
    walker.Walk(*writer, [&](const WalkStep& step) {
      // Output that cannot be written (a full disk) ends the walk early.
      if (!std::cout) throw WriteFailed{};
      if (step.list != list) {
        list = step.list;
        what = std::string("dumping ") + list;
      }
      progress.Update(what, step.done, step.total,
                      step.totalAll == 0 ? 1.0 : static_cast<double>(step.doneAll) / static_cast<double>(step.totalAll));
    });
  } catch (const WriteFailed&) {
  }
  progress.Clear();
  writer->Close();
  // Output that could not be written is reported, with its reason, at exit.
  return kExitOk;
}

}  // namespace

void AddDumpCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* sub = app.add_subcommand("dump", "Print every object of one configuration with its values and constraints");
  AddDesignOptions(*sub, options->design, true);
  sub->add_option("-k,--key", options->keys,
                  "Accepted for older scripts; no effect: every stored key is shown");
  commands.emplace_back(sub, [options] { return RunDump(*options); });
}

}  // namespace vorn_tool
