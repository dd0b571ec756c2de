#include "physical/fromto.h"

#include "host/session.h"
#include "host/key_tables.h"
#include "physical/pin.h"
#include "physical/pnet.h"
#include "shared/units.h"

using Halvex::IVornFromTo;

iVORN_Pin* CHalvex_FromTo::GetPinFrom() { return vorn::Related<CHalvex_Pin>(m_api, m_handle, &IVornFromTo::GetPinFrom); }
iVORN_Pin* CHalvex_FromTo::GetPinTo() { return vorn::Related<CHalvex_Pin>(m_api, m_handle, &IVornFromTo::GetPinTo); }

iVORN_PNet* CHalvex_FromTo::GetParentPNet() {
  return vorn::Related<CHalvex_PNet>(m_api, m_handle, &IVornFromTo::GetParentPhysicalNet);
}

std::string CHalvex_FromTo::GetLayerName() {
  return vorn::TakeText(ConstraintByKey(vorn::key::FT_LAYER.id)).value_or(std::string());
}

iVORN_Layer* CHalvex_FromTo::GetLayer() {
  const std::string name = GetLayerName();
  return name.empty() ? nullptr : m_api->FindLayer(name.c_str());
}

double CHalvex_FromTo::GetTraceWidth() {
  return vorn::MetresFromNanometres(vorn::TakeDouble(ConstraintByKey(vorn::key::FT_TRACE_WIDTH.id)).value_or(0.0));
}

double CHalvex_FromTo::GetImpedance() {
  return vorn::TakeDouble(ConstraintByKey(vorn::key::FT_IMPEDANCE.id)).value_or(1.0);
}
