// Electrical nets.
#ifndef VORN_ELECTRICAL_ENET_H
#define VORN_ELECTRICAL_ENET_H

#include "access/wrapper.h"

class CHalvex_ENet
    : public vorn::Cloneable<vorn::Named<vorn::Wrapper<iVORN_ENet, Halvex::IVornElectricalNet>>, CHalvex_ENet> {
 public:
  using Cloneable::Cloneable;

  iVORN_Iterator* GetIterPNets() override { return nullptr; }
  iVORN_Iterator* GetIterPinPairs() override { return nullptr; }
  iVORN_DifPair* GetParentDifPair() override { return nullptr; }
  bool IsInDifPair() override { return false; }
  bool IsFirstPNetType1() override { return false; }
  iVORN_Constraint* GetConstraint(const char*) override { return nullptr; }
  std::string GetConstraintClassName() override { return {}; }
  iVORN_ConstraintClass* GetConstraintClass() override { return nullptr; }
  iVORN_NetClassRule* GetNetClassRule() override { return nullptr; }
};

using CHalvex_ENet_it = vorn::IteratorOf<CHalvex_ENet>;

#endif
