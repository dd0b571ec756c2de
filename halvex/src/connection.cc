#include <cstdio>
#include <cstdlib>
#include <string>

#include "flat.h"
#include "halvex/halvex.h"
#include "image.h"
#include "loader.h"
#include "shared/platform.h"
#include "model.h"

namespace Halvex {

using detail::Flat;
using detail::Op;

namespace {

void AppendLog(const std::string& line) {
  const char* log = std::getenv("HALVEX_LOG");
  if (log == nullptr || *log == '\0') return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fputs(line.c_str(), f);  // one write per line: opens on other threads do not interleave
    std::fclose(f);
  }
}

// HALVEX_LOG names a file that gets one line per open, who and what, and for
// a database a second saying whether its image answers and if not, why.
void LogOpen(const ProjectData& request) {
  AppendLog(std::string("OpenHalvex client=") + static_cast<const char*>(request.ClientName) +
            " path=" + static_cast<const char*>(request.DatabasePath) + "\n");
}

// The model of the design at path: the image beside a database when it is
// sound and belongs to it, else built from the file.
bool Obtain(const std::string& path, Flat& flat, std::string& error) {
  std::string file;
  bool database = false;
  if (!detail::ResolveDesign(path, file, database, error)) return false;
  std::string reason;
  if (database) {
    const std::string image = detail::ImagePathFor(file);
    detail::Stamp stamp;
    if (detail::StampOf(file, stamp, reason) && detail::MapImage(image, stamp, flat, reason)) {
      AppendLog("HalvexModel image=" + image + "\n");
      return true;
    }
    AppendLog("HalvexModel database=" + file + " image=" + image + ": " + reason + "\n");
  }
  detail::Model model;
  if (!detail::LoadResolved(file, database, model, error)) return false;
  const bool built = detail::BuildFlat(model, flat, reason);
  vorn::Platform::Current()->ReturnFreedMemory();  // the loaded model is gone, built or not
  if (!built) {
    error = file + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

HalvexPI::HalvexPI() = default;
HalvexPI::~HalvexPI() = default;

Result HalvexPI::OpenHalvex(ProjectData& request) {
  LogOpen(request);
  auto model = std::make_unique<Flat>();
  std::string error;
  try {
    if (!Obtain(request.DatabasePath.str(), *model, error)) {
      last_error_ = error.empty() ? request.DatabasePath.str() + ": cannot be opened" : error;
      return false;
    }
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
  for (uint32_t i = 0; i < model_->snapshots.n; ++i) {
    std::string_view name;
    model_->Text(model_->snapshots.p[i].h.name, name);
    snapshots.Add(SnapshotInfo{String(std::string(name))});
  }
  return true;
}

Result HalvexPI::GetSnapshotByName(ContainerT<ISnapshot>& snapshot, const String& name) const {
  if (!model_ || (model_->fail & detail::OpBit(Op::GetSnapshotByName)) != 0) return false;
  for (uint32_t i = 0; i < model_->snapshots.n; ++i) {
    std::string_view text;
    if (model_->Text(model_->snapshots.p[i].h.name, text) && text == name.str()) {
      detail::Access::Bind(snapshot, model_.get(), static_cast<uint8_t>(detail::Kind::Snapshot), i);
      return true;
    }
  }
  return false;
}

const std::string& HalvexPI::LastError() const { return last_error_; }

}  // namespace Halvex
