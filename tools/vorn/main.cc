// vorn: reads circuit-board design databases from the command line.
#include <exception>
#include <iostream>

#include "commands.h"
#include "halvex/version.h"
#include "output.h"

#ifndef VORN_VERSION
#define VORN_VERSION "unknown"
#endif

namespace vorn_tool {

void PrintError(const std::string& message) { std::cerr << "vorn: " << message << '\n'; }

namespace {

// "usage: vorn dump [OPTIONS] PATH", from the command's own help.
std::string UsageLine(CLI::App& command) {
  const std::string help = command.help();
  const auto at = help.find("Usage: ");
  if (at == std::string::npos) return "usage: vorn COMMAND [OPTIONS]";
  const auto end = help.find('\n', at);
  std::string line = help.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
  // A subcommand's help outside a parse names it alone.
  if (line.compare(0, 5, "vorn ") != 0) line = "vorn " + line;
  return "usage: " + line;
}

// The subcommand a failed parse was inside, else the application.
CLI::App& Failing(CLI::App& app) {
  for (CLI::App* sub : app.get_subcommands({})) {
    if (sub->parsed()) return *sub;
  }
  return app;
}

int UsageError(CLI::App& command, const std::string& message) {
  PrintError(message);
  std::cerr << UsageLine(command) << '\n';
  return kExitUsage;
}

std::string CommandNames(CLI::App& app) {
  std::string names;
  for (CLI::App* sub : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + sub->get_name();
  return names;
}

int Run(int argc, char** argv) {
  CLI::App app{"Read circuit-board design databases", "vorn"};
  app.require_subcommand(0, 1);
  // Paths begin with "/", never read as Windows-style options.
  app.allow_windows_style_options(false);
  bool version = false;
  app.add_flag("--version", version, "Print the versions of the command and the formats it reads, and exit");
  Commands commands;
  AddImportCommand(app, commands);
  AddImageCommand(app, commands);
  AddSnapshotsCommand(app, commands);
  AddDumpCommand(app, commands);
  AddGetCommand(app, commands);
  AddDiffCommand(app, commands);
  AddReportCommand(app, commands);
  AddTableCommand(app, commands);
  AddCheckCommand(app, commands);
  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Print the help of a command: vorn help COMMAND");
  help->add_option("COMMAND", helpTopic, "The command");

  // The first word that is not an option must be a command.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[1];
    bool known = false;
    for (CLI::App* sub : app.get_subcommands({})) known = known || sub->get_name() == word;
    if (!known) return UsageError(app, "unknown command \"" + word + "\" (commands: " + CommandNames(app) + ")");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help and the like
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    CLI::App& failing = Failing(app);
    std::string message = e.what();
    // A name such as KiCad's -VAA reads as an option unless it follows --.
    for (int i = 2; i < argc; ++i) {
      const std::string word = argv[i];
      if (word == "--") break;
      const std::string option = word.substr(0, word.find('='));
      if (word.size() > 1 && word[0] == '-' && failing.get_option_no_throw(option) == nullptr &&
          option != "-h" && option != "--help") {
        message += " (\"" + word + "\" is not an option; a name that begins with '-' goes after --)";
        break;
      }
    }
    return UsageError(failing, message);
  }

  if (version) {
    std::cout << "vorn " << VORN_VERSION << " (database schema " << Halvex::kDatabaseSchemaVersion
              << ", description format " << Halvex::kDescriptionFormatVersion << ", image format "
              << Halvex::kImageFormatVersion << ")\n";
    return kExitOk;
  }
  if (help->parsed()) {
    if (helpTopic.empty()) {
      std::cout << app.help();
      return kExitOk;
    }
    for (CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == helpTopic && sub != help) {
        std::cout << sub->help("vorn");
        return kExitOk;
      }
    }
    return UsageError(*help, "unknown command \"" + helpTopic + "\" (commands: " + CommandNames(app) + ")");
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
  vorn_tool::StandardOutput out;
  int code = vorn_tool::kExitFailed;
  try {
    code = vorn_tool::Run(argc, argv);
  } catch (const std::exception& e) {
    vorn_tool::PrintError(std::string("internal error: ") + e.what());
  } catch (...) {
    vorn_tool::PrintError("internal error");
  }
  // Every command, help and --version too: output that did not arrive is a failure.
  return out.Close(code);
}
