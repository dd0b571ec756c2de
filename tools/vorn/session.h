// What dump, get and snapshots share: take the library, open the design, read
// its outline and, for the queries, select a snapshot and configuration.
#ifndef VORN_TOOLS_VORN_SESSION_H
#define VORN_TOOLS_VORN_SESSION_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "library.h"
#include "outline.h"
#include "walk.h"
#include "writers.h"

namespace vorn_tool {

// The options of a command that reads one configuration.
struct DesignOptions {
  std::string path;
  std::string snapshot;
  std::string config;
  bool json = false;
  bool compact = false;
  bool jsonLines = false;
  bool quiet = false;
  OutputForm Form() const;
};

// Adds PATH, --snapshot, --config, --json and --compact to a subcommand;
// with streamed, also --jsonl and --quiet.
void AddDesignOptions(CLI::App& sub, DesignOptions& options, bool streamed = false);
// Adds --json and --compact alone.
void AddJsonOptions(CLI::App& sub, DesignOptions& options);
// Adds --units UNIT, which chooses the unit of every length in the text
// output (units.h) as it is parsed; AddDesignOptions adds it too. help, when
// given, replaces the option's description.
void AddUnitsOption(CLI::App& sub, const std::string& help = std::string());

// The units of the JSON output, which --units never changes:
// {"length": "m", "constraint_lengths": "nm"}: the interfaces' lengths in
// metres, and the numbers of length keys (IsLengthKey) as stored, nanometres.
Json UnitsJson();

// The snapshots as the JSON output gives them: name, blocks, configs.
Json SnapshotsJson(const std::vector<SnapshotOutline>& snapshots);

class Session {
 public:
  // Opens path and reads its outline; false with error set.
  bool Open(const std::string& path, std::string& error);
  // Opens, then selects the snapshot and configuration the options name (the
  // first of each when not named); false with error set.
  bool OpenAndSelect(const DesignOptions& options, std::string& error);

  iGetVORNDataAPI& Api() const { return *design_.Api(); }
  const std::vector<SnapshotOutline>& Snapshots() const { return snapshots_; }
  const Selection& Selected() const { return selection_; }
  // "PATH (SNAPSHOT / CONFIG)", for messages about what is not there.
  std::string Where() const;

 private:
  std::string path_;
  OpenedDesign design_;  // of the process's library (Library::Process)
  std::vector<SnapshotOutline> snapshots_;
  Selection selection_;
};

}  // namespace vorn_tool

#endif
