// Electrical nets.
#ifndef VORN_ELECTRICAL_ENET_H
#define VORN_ELECTRICAL_ENET_H

#include "host/constraint.h"

class CHalvex_ENet : public vorn::Wrapper<iVORN_ENet, Halvex::IVornElectricalNet>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CLONE(CHalvex_ENet)
  VORN_WRAPPER_CONSTRAINTS

  iVORN_Iterator* GetIterPNets() override;
  iVORN_Iterator* GetIterPinPairs() override;
  iVORN_DifPair* GetParentDifPair() override;
  bool IsInDifPair() override;
  bool IsFirstPNetType1() override;
  std::string GetConstraintClassName() override;
  iVORN_ConstraintClass* GetConstraintClass() override;
  iVORN_NetClassRule* GetNetClassRule() override;
};

using CHalvex_ENet_it = vorn::IteratorOf<CHalvex_ENet>;

#endif
