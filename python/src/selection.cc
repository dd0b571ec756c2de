// The snapshots and configurations a design has, the selection of one, and
// why an open failed: what vorn.h does not say comes from the extension
// faces of vorn_ext.h, where the loaded library has them.
#include "bindings.h"
#include "vorn/vorn_ext.h"

namespace vorn_py {

namespace {

// The names as Python reprs, joined by ", ".
py::str Listed(const std::vector<std::string>& names) {
  py::list reprs;
  for (const std::string& n : names) reprs.append(py::repr(Str(n)));
  return py::str(", ").attr("join")(reprs);
}

[[noreturn]] void Raise(PyObject* type, const py::str& message) {
  PyErr_SetObject(type, message.ptr());
  throw py::error_already_set();
}

struct ReleaseSnapshot {
  void operator()(iVORN_SnapShot* p) const { p->Release(); }
};

}  // namespace

std::vector<std::string> SnapshotNames(Session& s) {
  // The iterator's element is the snapshot it stands on.
  iVORN_Iterator* it = s.Api()->GetIterSnapShots();
  auto* snap = it != nullptr ? dynamic_cast<iVORN_SnapShot*>(it) : nullptr;
  std::vector<std::string> names;
  if (snap == nullptr) return names;
  std::unique_ptr<iVORN_SnapShot, ReleaseSnapshot> owned(snap);
  for (bool valid = it->IsValid(); valid; valid = it->Next()) names.push_back(snap->GetName());
  return names;
}

std::vector<std::string> ConfigNames(iVORN_SnapShot* snapshot) {
  std::vector<std::string> names;
  auto* configs = dynamic_cast<iVORN_SnapShotConfigs*>(snapshot);
  if (configs == nullptr) return names;  // a library without the face
  const int count = configs->GetConfigCount();
  for (int i = 0; i < count; ++i) names.push_back(configs->GetConfigName(i));
  return names;
}

void Select(Session& s, const char* snapshot, const char* config) {
  iGetVORNDataAPI* api = s.Api();
  const bool ok = Unlocked(s, [&] { return api->SetActiveConfig(snapshot, config); });
  // vorn.h does not promise a failed selection keeps the old one: its borrowed elements are not walked to again.
  ++s.generation;
  if (ok) return;
  const py::str sn = Str(snapshot), cn = Str(config);
  std::unique_ptr<iVORN_SnapShot, ReleaseSnapshot> snap(api->GetSnapShotByName(snapshot));
  if (snap == nullptr) {
    const std::vector<std::string> names = SnapshotNames(s);
    Raise(NotFoundErrorType(), names.empty()
                                   ? py::str("no snapshot {!r}: the design has no snapshots").format(sn)
                                   : py::str("no snapshot {!r}; the snapshots are {}").format(sn, Listed(names)));
  }
  if (dynamic_cast<iVORN_SnapShotConfigs*>(snap.get()) == nullptr)
    Raise(NotFoundErrorType(),
          py::str("snapshot {!r} has no configuration {!r} (the library does not list its configurations)")
              .format(sn, cn));
  const std::vector<std::string> names = ConfigNames(snap.get());
  for (const std::string& n : names)
    if (n == config)
      Raise(PyExc_OSError,
            py::str("cannot select snapshot {!r}, configuration {!r}: the library could not read it").format(sn, cn));
  Raise(NotFoundErrorType(),
        names.empty() ? py::str("snapshot {!r} has no configuration {!r}: it has no configurations").format(sn, cn)
                      : py::str("snapshot {!r} has no configuration {!r}; its configurations are {}")
                            .format(sn, cn, Listed(names)));
}

std::string OpenError(iGetVORNDataAPI* api) {
  auto* status = dynamic_cast<iVORN_OpenStatus*>(api);
  return status != nullptr ? status->GetOpenError() : std::string();
}

}  // namespace vorn_py
