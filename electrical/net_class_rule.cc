#include "electrical/net_class_rule.h"

#include "access/api.h"

// Layer rules are not served yet.
iVORN_Iterator* CHalvex_NetClassRule::GetIterLayerRules() { return nullptr; }

namespace vorn {

iVORN_NetClassRule* RuleNamedBy(Api* api, iVORN_Constraint* pclass) {
  std::string path = "(Default)";
  if (pclass != nullptr) {
    path = pclass->GetValueText();
    pclass->Release();
  }
  return api->FindNetClassRule(path.c_str());
}

}  // namespace vorn
