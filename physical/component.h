// Components.
#ifndef VORN_PHYSICAL_COMPONENT_H
#define VORN_PHYSICAL_COMPONENT_H

#include <string>

#include "host/constraint.h"
#include "host/discretes.h"
#include "vorn/vorn_ext.h"

class CHalvex_Component : public vorn::Wrapper<iVORN_Component, Halvex::IVornComp>,
                          public iVORN_OwnConstraints,
                          public iVORN_ComponentPinKinds {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_INDEX
  VORN_WRAPPER_CLONE(CHalvex_Component)
  VORN_WRAPPER_CONSTRAINTS

  std::string GetDisplayName() override;
  iVORN_Iterator* GetIterPins() override;
  int GetPinCount() override;
  int GetPinCountOfKind(int kind) override;
  iVORN_Pin* FindPin(const char* name) override;
  int GetDiscreteType() override;
  int GetPartNumberType() override;
  double GetComponentValue() override;
  std::string GetReservedText1() override { return {}; }
  std::string GetPartModel() override;
  std::string GetReservedText2() override { return {}; }
  std::string GetPartTech() override;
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
