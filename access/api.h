// The API object: owns the connection and the selection, answers the root
// operations.
#ifndef VORN_ACCESS_API_H
#define VORN_ACCESS_API_H

#include <string>
#include <vector>

#include "halvex/halvex.h"
#include "halvex/import.h"
#include "host/session.h"
#include "vorn/vorn.h"
#include "vorn/vorn_ext.h"

namespace vorn {
// "GetVORNDataAPI_" + the UTC time at seconds as "%Y%m%d%H%M%S_" (empty when it
// cannot be formatted) + the database path.
std::string MakeClientName(Platform& platform, int64_t seconds, const std::string& databasePath);
// The extension of the path's last component ('\' or '/' separated), from its
// last dot on; empty when it has none.
std::string PathExtension(const char* path);
}  // namespace vorn

class CGetVORNDataAPI_Halvex final : public vorn::Session,
                                     public iVORN_OwnConstraints,
                                     public iVORN_NetClassRuleList,
                                     public iVORN_OpenStatus,
                                     public iVORN_DesignImport {
 public:
  // platform supplies the clock; it must outlive this object.
  explicit CGetVORNDataAPI_Halvex(vorn::Platform* platform = vorn::Platform::Default());

  bool OpenDesign(const char* path) override;
  bool CloseDesign() override;
  iVORN_Iterator* GetIterSnapShots() override;
  iVORN_SnapShot* GetSnapShotByName(const char* name) override;
  bool SetActiveConfig(const char* snapshot, const char* config) override;
  bool IsReservedFlag() override { return false; }
  int GetReservedNumber() override { return 0; }
  std::string GetReservedText(intptr_t) override { return {}; }
  iVORN_Iterator* GetIterLayers() override;
  iVORN_Iterator* GetIterPNets() override;
  iVORN_Iterator* GetIterENets() override;
  iVORN_Iterator* GetIterDifPairs() override;
  iVORN_Iterator* GetIterComponents() override;
  iVORN_Iterator* GetIterConstraintClasses() override;
  iVORN_Iterator* GetIterNoiseRules() override;
  iVORN_Iterator* GetIterConstVariables() override;
  iVORN_Layer* FindLayer(const char* name) override;
  iVORN_ENet* FindENet(const char* name) override;
  iVORN_Constraint* GetDesignConstraint(const char* key) override;
  iVORN_NetClassRule* FindNetClassRule(const char* path) override;
  // The design constraints of the active configuration.
  int GetOwnConstraintCount() override;
  iVORN_Constraint* GetOwnConstraint(int position) override;
  int GetNetClassRuleCount() override;
  std::string GetNetClassRulePath(int position) override;
  std::string GetOpenError() override { return m_openError; }
  // Importing (access/design_import.cc).
  bool ImportDesign(const char* input, const char* outputDir, bool force) override;
  std::string GetImportError() override { return m_importError; }
  int GetImportWarningCount() override { return static_cast<int>(m_importWarnings.size()); }
  std::string GetImportWarning(int position) override;
  long long GetImportCount(const char* kind) override;

  const Halvex::ContainerT<Halvex::IVornConfig>& ActiveConfig() const { return m_activeConfig; }
  // The design of the active configuration; false when there is none.
  bool GetDesign(Halvex::ContainerT<Halvex::IVornDesign>& design) const;
  // What the last OpenDesign put into the open request.
  const Halvex::ProjectData& Request() const { return m_request; }

 private:
  ~CGetVORNDataAPI_Halvex();  // CloseDesign is the only way out

  std::string m_dbPath;
  std::string m_openError;  // why the last OpenDesign failed
  // What the last ImportDesign did.
  std::string m_importError;
  std::vector<std::string> m_importWarnings;
  Halvex::ImportSummary m_importSummary;
  Halvex::ProjectData m_request;
  Halvex::ListT<Halvex::SnapshotInfo> m_snapshots;
  Halvex::ContainerT<Halvex::ISnapshot> m_activeSnapshot;
  Halvex::ContainerT<Halvex::IVornConfig> m_activeConfig;
  // The rule paths of the selection, listed at the first call after
  // OpenDesign or SetActiveConfig.
  const std::vector<std::string>& RulePaths();
  bool m_rulePathsRead = false;
  std::vector<std::string> m_rulePaths;
};

#endif
