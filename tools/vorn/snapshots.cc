// vorn snapshots: the snapshots of a design and their top-level blocks.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "library.h"

namespace vorn_tool {

namespace {

void PrintBlocks(iVORN_SnapShot& snapshot) {
  iVORN_Iterator* blocks = snapshot.GetIterTopBlocks();
  if (blocks == nullptr) return;
  auto* block = dynamic_cast<iVORN_TopBlock*>(blocks);
  for (; blocks->IsValid(); blocks->Next()) std::cout << "  " << block->GetName() << '\n';
  // The element face owns the iterator.
  block->Release();
}

int RunSnapshots(const std::string& path) {
  std::string error;
  auto library = Library::Load(error);
  if (!library) {
    PrintError(error);
    return kExitFailed;
  }
  OpenedDesign design;
  if (!design.Open(*library, path, error)) {
    PrintError(error);
    return kExitFailed;
  }
  iVORN_Iterator* it = design.Api()->GetIterSnapShots();
  if (it == nullptr) {
    PrintError("cannot list the snapshots of " + path);
    return kExitFailed;
  }
  auto* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  for (; it->IsValid(); it->Next()) {
    std::cout << snapshot->GetName() << '\n';
    PrintBlocks(*snapshot);
  }
  snapshot->Release();
  return kExitOk;
}

}  // namespace

void AddSnapshotsCommand(CLI::App& app, Commands& commands) {
  auto path = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand("snapshots", "List a design's snapshots and their top-level blocks");
  sub->add_option("PATH", *path, "A description file, database file or database directory")->required();
  commands.emplace_back(sub, [path] { return RunSnapshots(*path); });
}

}  // namespace vorn_tool
