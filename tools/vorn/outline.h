// What a design holds at the top (snapshots, their blocks and configuration
// names) and the choice of one snapshot and configuration for the queries.
#ifndef VORN_TOOLS_VORN_OUTLINE_H
#define VORN_TOOLS_VORN_OUTLINE_H

#include <string>
#include <vector>

#include "library.h"

namespace vorn_tool {

struct SnapshotOutline {
  std::string name;
  std::vector<std::string> blocks;
  std::vector<std::string> configs;
};

struct Selection {
  std::string snapshot;
  std::string config;
  // True when either name was not given and the first one was taken.
  bool defaulted = false;
};

// True for a path ending in ".prj".
bool IsProjectFile(const std::string& path);

// Fills snapshots from the open design: names, blocks and configuration
// names. False with error set when the design cannot list its snapshots.
bool ReadOutline(const OpenedDesign& design, const std::string& path, std::vector<SnapshotOutline>& snapshots,
                 std::string& error);

// Chooses the snapshot and configuration: a name given must exist; one not
// given is the first. False with error set ("no snapshot ...", "snapshot ...
// has no configuration ...").
bool Choose(const std::vector<SnapshotOutline>& snapshots, const std::string* snapshot, const std::string* config,
            Selection& selection, std::string& error);

}  // namespace vorn_tool

#endif
