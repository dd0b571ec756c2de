#include "stackup/layer_rule.h"

#include "host/key_tables.h"
#include "shared/units.h"
#include "stackup/layer.h"

int CHalvex_LayerRule::GetLayerIndex() {
  int index = 0;
  m_handle->GetLayerIndex(index);
  return index;
}

std::string CHalvex_LayerRule::GetParentLayerName() {
  iVORN_Layer* layer = GetParentLayer();
  if (layer == nullptr) return {};
  std::string name = layer->GetName();
  layer->Release();
  return name;
}

iVORN_Layer* CHalvex_LayerRule::GetParentLayer() {
  return vorn::Related<CHalvex_Layer>(m_api, m_handle, &Halvex::IVornLayerRule::GetParentLayer);
}

// A missing width is 1.0 as it stands, not scaled: callers read it as "unset".
double CHalvex_LayerRule::GetTypTraceWidth() {
  const auto stored = vorn::TakeDouble(ConstraintByKey(vorn::key::TYP_TRACE_WIDTH.id));
  return stored ? vorn::MetresFromNanometres(*stored) : 1.0;
}

double CHalvex_LayerRule::GetTypImpedance() {
  return vorn::TakeDouble(ConstraintByKey(vorn::key::TYP_IMPEDANCE.id)).value_or(1.0);
}

bool CHalvex_LayerRule::IsRoutable() { return vorn::TakeInt(ConstraintByKey(vorn::key::ROUTE.id)).value_or(1) != 0; }
