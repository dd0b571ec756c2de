// What vorn diff and vorn report --diff share: opening both sides, reading
// them into the differ, and the values of a difference as text.
#ifndef VORN_TOOLS_VORN_DIFF_H
#define VORN_TOOLS_VORN_DIFF_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "diff_compare.h"
#include "diff_stream.h"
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
// The same for a design already open.
void WalkSession(Session& session, const ObjectSink& sink);
SideInfo InfoOf(const Session& session);

// Opens and selects both sides at once, on two threads. False with error
// set, the left side's error when both fail.
bool OpenBoth(const DesignOptions& leftOptions, const DesignOptions& rightOptions, Session& left, Session& right,
              std::string& error);

// What a diff compares: the kinds (all unless narrowed) and the constraint
// keys (every key and every member when empty).
struct DiffScope {
  KindSet kinds = AllKinds();
  std::set<std::string> keys;
};

// Reads both open sides at once, in name order, and hands each difference
// to out as it is found: by kind in the dump's order, then by name.
void DiffSessions(Session& left, Session& right, const DiffScope& scope,
                  const std::function<void(ObjectDiff&&)>& out);

// The two sides of a change in the command's number style: lengths in their
// unit, constraints by their text, "(none)" where a side has no such value.
// When the readable forms would look the same, the exact numbers are shown.
std::pair<std::string, std::string> ChangeTexts(const ValueChange& change);

}  // namespace vorn_tool

#endif
