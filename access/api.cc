#include "access/api.h"

#include <cstring>
#include <new>

#include "access/project_file.h"
#include "access/snapshot.h"
#include "host/wrapper.h"
#include "host/constraint.h"
#include "host/key_tables.h"
#include "shared/message_sink.h"

namespace vorn {

std::string MakeClientName(Platform& platform, int64_t seconds, const std::string& databasePath) {
  return "GetVORNDataAPI_" + platform.FormatUtc(seconds, "%Y%m%d%H%M%S_") + databasePath;
}

std::string PathExtension(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  const char* dot = std::strrchr(last, '.');
  return dot != nullptr ? std::string(dot) : std::string();
}

}  // namespace vorn

CGetVORNDataAPI_Halvex::CGetVORNDataAPI_Halvex(vorn::Platform* platform) : Session(platform) {}

CGetVORNDataAPI_Halvex::~CGetVORNDataAPI_Halvex() = default;

namespace {
// OpenDesign answers only false: the host's log says why a project file
// did not open.
void LogProjectFailure(const char* path, const std::string& why) {
  const std::string text = std::string("cannot open design ") + path + ": " + why;
  vorn::ShowMessage("vorn_halvex", text.c_str(), vorn::MessageStyle::Log);
}
}  // namespace

bool CGetVORNDataAPI_Halvex::OpenDesign(const char* path) {
  ForgetSelection();
  m_rulePathsRead = false;
  m_openError.clear();
  if (path == nullptr || *path == '\0') {
    m_openError = "no path given";
    return false;
  }
  const bool project = vorn::PathExtension(path) == ".prj";
  if (project) {
    std::string why;
    m_dbPath = vorn::ProjectDatabaseDir(path, why);
    if (m_dbPath.empty()) {
      m_openError = why.empty() ? "the project file names no design database" : why;
      LogProjectFailure(path, why);
      return false;
    }
  } else {
    m_dbPath = path;
  }
  m_request.Option = false;
  m_request.DatabasePath = m_dbPath.c_str();
  m_request.ClientName = vorn::MakeClientName(Platform(), Platform().UtcSeconds(), m_dbPath).c_str();
  if (m_halvex.OpenHalvex(m_request)) return true;
  m_openError = m_halvex.LastError().empty() ? m_dbPath + ": cannot be opened" : m_halvex.LastError();
  if (project) LogProjectFailure(path, m_openError);
  return false;
}

bool CGetVORNDataAPI_Halvex::CloseDesign() {
  if (m_halvex.IsOpenHalvex()) {
    if (m_activeSnapshot.IsValid()) m_activeSnapshot.Release();
    if (m_activeConfig.IsValid()) m_activeConfig.Release();
    m_halvex.CloseHalvex();
  }
  delete this;
  return true;
}

iVORN_Iterator* CGetVORNDataAPI_Halvex::GetIterSnapShots() {
  if (!m_halvex.IsOpenHalvex()) return nullptr;
  m_halvex.GetListSnapshots(m_snapshots);
  return new (this) CHalvex_SnapShot_it(this, m_snapshots.GetIterator());
}

iVORN_SnapShot* CGetVORNDataAPI_Halvex::GetSnapShotByName(const char* name) {
  if (!m_halvex.IsOpenHalvex()) return nullptr;
  Halvex::ContainerT<Halvex::ISnapshot> snapshot;
  return vorn::MakeWrapper<CHalvex_SnapShot>(this, snapshot, m_halvex.GetSnapshotByName(snapshot, name));
}

bool CGetVORNDataAPI_Halvex::SetActiveConfig(const char* snapshot, const char* config) {
  ForgetSelection();
  m_rulePathsRead = false;
  if (!m_halvex.IsOpenHalvex()) return false;
  if (!m_halvex.GetSnapshotByName(m_activeSnapshot, snapshot)) return false;
  return static_cast<bool>(m_activeSnapshot->GetVornConfig(m_activeConfig, config));
}

