#include "electrical/pairs.h"

#include "electrical/enet.h"
#include "physical/pin.h"

using Halvex::IVornDiffPair;
using Halvex::IVornPinPair;

iVORN_Pin* CHalvex_PinPair::GetFirstPin() {
  return vorn::Related<CHalvex_Pin>(m_api, m_handle, &IVornPinPair::GetFirstPin);
}
iVORN_Pin* CHalvex_PinPair::GetSecondPin() {
  return vorn::Related<CHalvex_Pin>(m_api, m_handle, &IVornPinPair::GetSecondPin);
}
iVORN_ENet* CHalvex_PinPair::GetParentENet() {
  return vorn::Related<CHalvex_ENet>(m_api, m_handle, &IVornPinPair::GetParentElectricalNet);
}

iVORN_ENet* CHalvex_DifPair::GetFirstENet() {
  return vorn::Related<CHalvex_ENet>(m_api, m_handle, &IVornDiffPair::GetFirstElecNet);
}
iVORN_ENet* CHalvex_DifPair::GetSecondENet() {
  return vorn::Related<CHalvex_ENet>(m_api, m_handle, &IVornDiffPair::GetSecondElecNet);
}
