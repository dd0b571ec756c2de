#include "physical/pnet.h"

#include "host/key_tables.h"
#include "host/makers.h"
#include "host/session.h"
#include "host/word_lists.h"
#include "physical/fromto.h"
#include "physical/pin.h"

using Halvex::IVornPhysicalNet;

namespace {

// Codes of the order-type words, in the order the words are tried.
constexpr int kOrderTypeCodes[] = {0, 0, 2, 3, 4, 1, 0};
static_assert(sizeof kOrderTypeCodes / sizeof kOrderTypeCodes[0] == sizeof vorn::kOrderTypes / sizeof vorn::kOrderTypes[0],
              "one code per order-type word");

}  // namespace

int OrderTypeCode(const std::string& word) {
  for (size_t i = 0; i < sizeof kOrderTypeCodes / sizeof kOrderTypeCodes[0]; ++i)
    if (word == vorn::kOrderTypes[i]) return kOrderTypeCodes[i];
  return 0;
}

iVORN_ENet* CHalvex_PNet::GetParentENet() {
  Halvex::ContainerT<Halvex::IVornElectricalNet> parent;
  if (!m_handle->GetParentElectricalNet(parent)) return nullptr;
  return vorn::MakeENet(m_api, parent);
}

iVORN_Iterator* CHalvex_PNet::GetIterPins() {
  return vorn::Enumerate<CHalvex_Pin_it>(m_api, m_handle, &IVornPhysicalNet::GetIterPins,
                                         vorn::ComponentPinKinds());
}

iVORN_Iterator* CHalvex_PNet::GetIterAllPins() {
  return vorn::Enumerate<CHalvex_Pin_it>(m_api, m_handle, &IVornPhysicalNet::GetIterPins, vorn::AllPinKinds());
}

int CHalvex_PNet::GetOrderType() {
  const auto word = vorn::TakeText(ConstraintByKey(vorn::key::ORDER_TYPE.id));
  return word ? OrderTypeCode(*word) : 0;
}

iVORN_Iterator* CHalvex_PNet::GetIterFromTos() {
  return vorn::Enumerate<CHalvex_FromTo_it>(m_api, m_handle, &IVornPhysicalNet::GetIterFromTos);
}

bool CHalvex_PNet::IsNetType1() {
  Halvex::EPhysicalNetType type = Halvex::PNET_SIGNAL;
  return m_handle->GetType(type) && type == Halvex::PNET_SUPPLY;
}

double CHalvex_PNet::GetSupplyVoltage() {
  Halvex::ContainerT<Halvex::IVornConstraint> c;
  if (!m_handle->GetConstraint(c, vorn::key::SUPPLY_VOLTAGE.id)) return 0.0;
  Halvex::ConstraintData data;
  if (!c->GetValue(data)) return 0.0;
  return data.DoubleValue;
}

iVORN_NetClassRule* CHalvex_PNet::GetNetClassRule() {
  return vorn::RuleNamedBy(m_api, ConstraintByKey(vorn::key::PNET_PCLASS.id));
}
