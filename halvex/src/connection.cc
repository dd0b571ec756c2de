#include <cstdio>
#include <cstdlib>

#include "halvex/halvex.h"
#include "loader.h"
#include "model.h"

namespace Halvex {

using detail::Model;
using detail::Op;

namespace {

// HALVEX_LOG names a file that gets one line per open: who and what.
void LogOpen(const ProjectData& request) {
  const char* log = std::getenv("HALVEX_LOG");
  if (log == nullptr || *log == '\0') return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "OpenHalvex client=%s path=%s\n", static_cast<const char*>(request.ClientName),
                 static_cast<const char*>(request.DatabasePath));
    std::fclose(f);
  }
}

}  // namespace

HalvexPI::HalvexPI() = default;
HalvexPI::~HalvexPI() = default;

Result HalvexPI::OpenHalvex(ProjectData& request) {
  LogOpen(request);
  auto model = std::make_unique<Model>();
  std::string error;
  try {
    if (!detail::LoadDesign(request.DatabasePath.str(), *model, error)) {
      last_error_ = error.empty() ? request.DatabasePath.str() + ": cannot be opened" : error;
      return false;
    }
    detail::IndexNames(*model);
  } catch (const std::exception& e) {
    last_error_ = request.DatabasePath.str() + ": " + e.what();
    return false;
  }
  if ((model->fail & detail::OpBit(Op::OpenHalvex)) != 0) {
    last_error_ = request.DatabasePath.str() + ": OpenHalvex is listed to fail";
    return false;
  }
  // Handles into a design opened before stay valid until CloseHalvex.
  if (model_) retired_.push_back(std::move(model_));
  model_ = std::move(model);
  last_error_.clear();
  return true;
}

Result HalvexPI::IsOpenHalvex() const { return model_ != nullptr; }

Result HalvexPI::CloseHalvex() {
  if (!model_) return false;
  model_.reset();
  retired_.clear();
  return true;
}

Result HalvexPI::GetListSnapshots(ListT<SnapshotInfo>& snapshots) const {
  if (!model_ || (model_->fail & detail::OpBit(Op::GetListSnapshots)) != 0) return false;
  snapshots.Clear();
  for (const auto& s : model_->snapshots) snapshots.Add(SnapshotInfo{String(s->name)});
  return true;
}

Result HalvexPI::GetSnapshotByName(ContainerT<ISnapshot>& snapshot, const String& name) const {
  if (!model_ || (model_->fail & detail::OpBit(Op::GetSnapshotByName)) != 0) return false;
  for (const auto& s : model_->snapshots) {
    if (s->hasName && s->name == name.str()) {
      detail::Access::Bind(snapshot, s.get());
      return true;
    }
  }
  return false;
}

const std::string& HalvexPI::LastError() const { return last_error_; }

}  // namespace Halvex
