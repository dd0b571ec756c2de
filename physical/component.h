// Components.
#ifndef VORN_PHYSICAL_COMPONENT_H
#define VORN_PHYSICAL_COMPONENT_H

#include "access/wrapper.h"

class CHalvex_Component
    : public vorn::Cloneable<vorn::Indexed<vorn::Named<vorn::Wrapper<iVORN_Component, Halvex::IVornComp>>>,
                             CHalvex_Component> {
 public:
  using Cloneable::Cloneable;

  std::string GetDisplayName() override { return {}; }
  iVORN_Iterator* GetIterPins() override { return nullptr; }
  int GetPinCount() override { return 0; }
  iVORN_Pin* FindPin(const char*) override { return nullptr; }
  int GetDiscreteType() override { return 0; }
  int GetPartNumberType() override { return 0; }
  double GetComponentValue() override { return 0.0; }
  std::string GetReservedText1() override { return {}; }
  std::string GetPartModel() override { return {}; }
  std::string GetReservedText2() override { return {}; }
  std::string GetPartTech() override { return {}; }
  iVORN_Constraint* GetConstraint(const char*) override { return nullptr; }
  bool IsReservedFlag1() override { return false; }
  bool IsReservedFlag2() override { return false; }
  bool IsReservedFlag3() override { return false; }
  int GetReservedValue1(intptr_t) override { return 0; }
  bool IsReservedFlag4() override { return false; }
  int GetReservedValue2(intptr_t, intptr_t) override { return 0; }
  bool IsReservedFlag5(intptr_t) override { return false; }
  bool IsReservedFlag6(intptr_t) override { return false; }
  bool IsReservedFlag7(intptr_t) override { return false; }
  int GetPinReservedValue(iVORN_Pin*) override { return 0; }
};

using CHalvex_Component_it = vorn::IteratorOf<CHalvex_Component>;

#endif
