// The subcommands of the vorn command. Each adds itself to the application
// and leaves a runner that main calls when that subcommand was chosen.
#ifndef VORN_TOOLS_VORN_COMMANDS_H
#define VORN_TOOLS_VORN_COMMANDS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace vorn_tool {

// Exit codes: 0 done, 1 the work failed, 2 bad usage or output that cannot
// be written.
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitWriteFailed = 2 };

using Runner = std::function<int()>;
using Commands = std::vector<std::pair<CLI::App*, Runner>>;

void AddImportCommand(CLI::App& app, Commands& commands);
void AddImageCommand(CLI::App& app, Commands& commands);
void AddSnapshotsCommand(CLI::App& app, Commands& commands);
void AddDumpCommand(CLI::App& app, Commands& commands);
void AddGetCommand(CLI::App& app, Commands& commands);
void AddDiffCommand(CLI::App& app, Commands& commands);
void AddReportCommand(CLI::App& app, Commands& commands);
void AddTableCommand(CLI::App& app, Commands& commands);
void AddCheckCommand(CLI::App& app, Commands& commands);

// Prints "vorn: MESSAGE" on stderr.
void PrintError(const std::string& message);

}  // namespace vorn_tool

#endif
