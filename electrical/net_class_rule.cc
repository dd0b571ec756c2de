#include "electrical/net_class_rule.h"

#include "access/api.h"
#include "stackup/layer_rule.h"

iVORN_Iterator* CHalvex_NetClassRule::GetIterLayerRules() {
  return vorn::Enumerate<CHalvex_LayerRule_it>(m_api, m_handle, &Halvex::IVornSchemaNetClassRule::GetIterLayerRules);
}

namespace vorn {

iVORN_NetClassRule* RuleNamedBy(Api* api, iVORN_Constraint* pclass) {
  return api->FindNetClassRule(TakeText(pclass).value_or("(Default)").c_str());
}

}  // namespace vorn
