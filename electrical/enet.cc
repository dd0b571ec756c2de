#include "electrical/enet.h"

#include "electrical/constraint_class.h"
#include "electrical/pairs.h"
#include "host/key_tables.h"
#include "host/makers.h"
#include "host/session.h"
#include "physical/pnet.h"
#include "shared/path_names.h"

using Halvex::IVornElectricalNet;

iVORN_Iterator* CHalvex_ENet::GetIterPNets() {
  return vorn::Enumerate<CHalvex_PNet_it>(m_api, m_handle, &IVornElectricalNet::GetIterPhysicalNets);
}

iVORN_Iterator* CHalvex_ENet::GetIterPinPairs() {
  return vorn::Enumerate<CHalvex_PinPair_it>(m_api, m_handle, &IVornElectricalNet::GetIterPinPairs,
                                             Halvex::BitContainerT<Halvex::EPinPairType, 1>(Halvex::PIN_PAIR_OWN));
}

iVORN_DifPair* CHalvex_ENet::GetParentDifPair() {
  return vorn::Related<CHalvex_DifPair>(m_api, m_handle, &IVornElectricalNet::GetParentDiffPair);
}

bool CHalvex_ENet::IsInDifPair() {
  Halvex::ContainerT<Halvex::IVornDiffPair> pair;
  return static_cast<bool>(m_handle->GetParentDiffPair(pair));
}

bool CHalvex_ENet::IsFirstPNetType1() {
  iVORN_Iterator* it = GetIterPNets();
  if (it == nullptr) return false;
  auto* net = dynamic_cast<CHalvex_PNet_it*>(it);
  const bool type1 = it->IsValid() && net->IsNetType1();
  net->Release();
  return type1;
}

std::string CHalvex_ENet::GetConstraintClassName() {
  Halvex::ContainerT<Halvex::IVornConstraintClass> cls;
  Halvex::String name;
  if (m_handle->GetConstraintClass(cls)) cls->GetHierarchicalName(name, '/');
  return name.str();
}

iVORN_ConstraintClass* CHalvex_ENet::GetConstraintClass() {
  return vorn::FindClassByNames(m_api, vorn::SplitPath(GetConstraintClassName()));
}

iVORN_NetClassRule* CHalvex_ENet::GetNetClassRule() {
  return vorn::RuleNamedBy(m_api, ConstraintByKey(vorn::key::PCLASS.id));
}

namespace vorn {

iVORN_ENet* MakeENet(Api* api, const Halvex::ContainerT<Halvex::IVornElectricalNet>& net) {
  return new (api) CHalvex_ENet(api, net);
}

}  // namespace vorn
