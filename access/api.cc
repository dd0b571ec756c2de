#include "access/api.h"

#include <cstring>
#include <new>

#include "access/project_file.h"
#include "access/snapshot.h"
#include "access/wrapper.h"
#include "electrical/constraint.h"
#include "electrical/key_tables.h"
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

CGetVORNDataAPI_Halvex::CGetVORNDataAPI_Halvex(vorn::Platform* platform)
    : m_platform(platform), m_constraintStorage(vorn::BlockPool::Create()) {}

CGetVORNDataAPI_Halvex::~CGetVORNDataAPI_Halvex() {
  if (m_constraintStorage != nullptr) m_constraintStorage->Orphan();
}

namespace {
// OpenDesign answers only false: the host's log says why a project file
// did not open.
void LogProjectFailure(const char* path, const std::string& why) {
  const std::string text = std::string("cannot open design ") + path + ": " + why;
  vorn::ShowMessage("vorn_halvex", text.c_str(), vorn::MessageStyle::Log);
}
}  // namespace

bool CGetVORNDataAPI_Halvex::OpenDesign(const char* path) {
  m_discretesState = DiscretesState::kUnread;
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
  m_request.ClientName = vorn::MakeClientName(*m_platform, m_platform->UtcSeconds(), m_dbPath).c_str();
  if (m_halvex.OpenHalvex(m_request)) return true;
  m_openError = m_halvex.LastError().empty() ? m_dbPath + ": cannot be opened" : m_halvex.LastError();
  if (project) LogProjectFailure(path, m_openError);
  return false;
}

const vorn::DiscretePrefixes* CGetVORNDataAPI_Halvex::Discretes() {
  if (m_discretesState == DiscretesState::kUnread) {
    const auto text = vorn::TakeText(GetDesignConstraint(vorn::key::DSN_DISCRETES));
    m_discretes = text ? vorn::ParseDiscretes(*text) : vorn::DiscretePrefixes();
    m_discretesState = text ? DiscretesState::kRead : DiscretesState::kAbsent;
  }
  return m_discretesState == DiscretesState::kRead ? &m_discretes : nullptr;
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
  return new (std::nothrow) CHalvex_SnapShot_it(this, m_snapshots.GetIterator());
}

iVORN_SnapShot* CGetVORNDataAPI_Halvex::GetSnapShotByName(const char* name) {
  if (!m_halvex.IsOpenHalvex()) return nullptr;
  Halvex::ContainerT<Halvex::ISnapshot> snapshot;
  return vorn::MakeWrapper<CHalvex_SnapShot>(this, snapshot, m_halvex.GetSnapshotByName(snapshot, name));
}

bool CGetVORNDataAPI_Halvex::SetActiveConfig(const char* snapshot, const char* config) {
  m_discretesState = DiscretesState::kUnread;
  m_rulePathsRead = false;
  if (!m_halvex.IsOpenHalvex()) return false;
  if (!m_halvex.GetSnapshotByName(m_activeSnapshot, snapshot)) return false;
  return static_cast<bool>(m_activeSnapshot->GetVornConfig(m_activeConfig, config));
}

