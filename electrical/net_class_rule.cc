#include "electrical/net_class_rule.h"

#include "stackup/layer_rule.h"

iVORN_Iterator* CHalvex_NetClassRule::GetIterLayerRules() {
  return vorn::Enumerate<CHalvex_LayerRule_it>(m_api, m_handle, &Halvex::IVornSchemaNetClassRule::GetIterLayerRules);
}
