// What vorn diff and vorn report --diff share: walking one side into the
// differ, and the values of a difference as text.
#ifndef VORN_TOOLS_VORN_DIFF_H
#define VORN_TOOLS_VORN_DIFF_H

#include <functional>
#include <string>
#include <vector>

#include "diff_compare.h"
#include "session.h"

namespace vorn_tool {

// Takes each object of a walk with the dump's name of its list ("design"
// for the design-level constraints, then "layers", "net_class_rules", ...).
using ObjectSink = std::function<void(const char* list, const Json& object)>;

// What a walk of one side found out about the design besides its objects.
struct SideInfo {
  std::string where;  // "PATH (SNAPSHOT / CONFIG)"
  Selection selection;
  std::vector<SnapshotOutline> snapshots;
};

// Opens the design the options name, selects its configuration and hands
// each walked object to sink. False with error set.
bool WalkDesign(const DesignOptions& options, const ObjectSink& sink, SideInfo& side, std::string& error);

// Walks both sides into one differ: left first, then right, each also to
// its sink when one is given. False with error set.
struct DiffSide {
  DesignOptions options;
  ObjectSink sink;  // may be empty
  SideInfo info;      // filled by the walk
};
bool DiffDesigns(DiffSide& left, DiffSide& right, std::vector<ObjectDiff>& diffs, std::string& error);

// The two sides of a change in the command's number style: lengths in their
// unit, constraints by their text, "(none)" where a side has no such value.
// When the readable forms would look the same, the exact numbers are shown.
std::pair<std::string, std::string> ChangeTexts(const ValueChange& change);

}  // namespace vorn_tool

#endif
