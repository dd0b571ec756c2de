#include "outline.h"

#include "vorn/vorn_ext.h"

namespace vorn_tool {

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

std::string ListOf(const std::vector<SnapshotOutline>& snapshots) {
  std::vector<std::string> names;
  for (const auto& s : snapshots) names.push_back(s.name);
  return Joined(names);
}

// The configuration names of the snapshot an element face stands on; none
// when the library does not list them.
std::vector<std::string> ConfigsOf(iVORN_SnapShot* snapshot) {
  std::vector<std::string> names;
  auto* configs = dynamic_cast<iVORN_SnapShotConfigs*>(snapshot);
  if (configs == nullptr) return names;
  const int count = configs->GetConfigCount();
  for (int i = 0; i < count; ++i) names.push_back(configs->GetConfigName(i));
  return names;
}

}  // namespace

bool IsProjectFile(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".prj") == 0;
}

bool ReadOutline(const OpenedDesign& design, const std::string& path, std::vector<SnapshotOutline>& snapshots,
                 std::string& error) {
  snapshots.clear();
  iVORN_Iterator* it = design.Api()->GetIterSnapShots();
  if (it == nullptr) {
    error = path + ": cannot list the snapshots";
    return false;
  }
  auto* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  if (snapshot == nullptr) {
    error = path + ": the snapshot iterator has no snapshot face";
    return false;
  }
  for (; it->IsValid(); it->Next()) {
    SnapshotOutline outline;
    outline.name = snapshot->GetName();
    iVORN_Iterator* blocks = snapshot->GetIterTopBlocks();
    if (auto* block = dynamic_cast<iVORN_TopBlock*>(blocks)) {
      for (; blocks->IsValid(); blocks->Next()) outline.blocks.push_back(block->GetName());
      block->Release();  // the element face owns the iterator
    }
    outline.configs = ConfigsOf(snapshot);
    snapshots.push_back(std::move(outline));
  }
  snapshot->Release();
  return true;
}

bool Choose(const std::vector<SnapshotOutline>& snapshots, const std::string* snapshot, const std::string* config,
            Selection& selection, std::string& error) {
  const SnapshotOutline* chosen = nullptr;
  if (snapshot == nullptr) {
    if (snapshots.empty()) {
      error = "the design has no snapshots";
      return false;
    }
    chosen = &snapshots.front();
  } else {
    for (const auto& s : snapshots) {
      if (s.name == *snapshot) {
        chosen = &s;
        break;
      }
    }
    if (chosen == nullptr) {
      error = "no snapshot \"" + *snapshot + "\" (snapshots: " + ListOf(snapshots) + ")";
      return false;
    }
  }
  selection.snapshot = chosen->name;
  selection.defaulted = snapshot == nullptr || config == nullptr;
  if (config == nullptr) {
    if (chosen->configs.empty()) {
      error = "snapshot \"" + chosen->name + "\" has no configurations";
      return false;
    }
    selection.config = chosen->configs.front();
    return true;
  }
  for (const auto& c : chosen->configs) {
    if (c == *config) {
      selection.config = c;
      return true;
    }
  }
  error = "snapshot \"" + chosen->name + "\" has no configuration \"" + *config +
          "\" (configurations: " + Joined(chosen->configs) + ")";
  return false;
}

}  // namespace vorn_tool
