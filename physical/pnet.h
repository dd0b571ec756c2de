// Physical nets.
#ifndef VORN_PHYSICAL_PNET_H
#define VORN_PHYSICAL_PNET_H

#include "host/constraint.h"

class CHalvex_PNet : public vorn::Wrapper<iVORN_PNet, Halvex::IVornPhysicalNet>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CLONE(CHalvex_PNet)
  VORN_WRAPPER_CONSTRAINTS

  iVORN_ENet* GetParentENet() override;
  iVORN_Iterator* GetIterPins() override;
  iVORN_Iterator* GetIterAllPins() override;
  int GetOrderType() override;
  iVORN_Iterator* GetIterFromTos() override;
  bool IsNetType1() override;
  double GetSupplyVoltage() override;
  int GetReservedValue() override { return 0; }
  iVORN_NetClassRule* GetNetClassRule() override;
};

using CHalvex_PNet_it = vorn::IteratorOf<CHalvex_PNet>;

// The order-type code of an "ORDER_TYPE" word; 0 for any other text.
int OrderTypeCode(const std::string& word);

#endif
