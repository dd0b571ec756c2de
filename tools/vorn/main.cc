// vorn: reads circuit-board design databases from the command line.
#include <exception>
#include <iostream>

#include "commands.h"

namespace vorn_tool {

void PrintError(const std::string& message) { std::cerr << "vorn: " << message << '\n'; }

namespace {

int Run(int argc, char** argv) {
  CLI::App app{"Read circuit-board design databases", "vorn"};
  app.require_subcommand(0, 1);
  // Paths begin with "/", never read as Windows-style options.
  app.allow_windows_style_options(false);
  Commands commands;
  AddImportCommand(app, commands);
  AddSnapshotsCommand(app, commands);
  AddDumpCommand(app, commands);
  AddGetCommand(app, commands);
  AddDiffCommand(app, commands);
  AddReportCommand(app, commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help and the like
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints CLI11's message on stderr
    return kExitUsage;
  }

  for (const auto& [sub, run] : commands) {
    if (sub->parsed()) return run();
  }
  std::cerr << app.help();
  return kExitUsage;
}

}  // namespace
}  // namespace vorn_tool

int main(int argc, char** argv) {
  try {
    return vorn_tool::Run(argc, argv);
  } catch (const std::exception& e) {
    vorn_tool::PrintError(std::string("internal error: ") + e.what());
  } catch (...) {
    vorn_tool::PrintError("internal error");
  }
  return vorn_tool::kExitFailed;
}
