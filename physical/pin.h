// Pins.
#ifndef VORN_PHYSICAL_PIN_H
#define VORN_PHYSICAL_PIN_H

#include "electrical/constraint.h"

class CHalvex_Pin
    : public vorn::Cloneable<
          vorn::WithConstraints<vorn::Indexed<vorn::Named<vorn::Wrapper<iVORN_Pin, Halvex::IVornPin>>>>,
          CHalvex_Pin> {
 public:
  using Cloneable::Cloneable;

  std::string GetDisplayName() override { return {}; }
  bool IsComponentPin() override { return false; }
  bool IsSpecialPin() override { return false; }
  int GetPinDirection() override { return 0; }
  int GetAssignPinGroup() override { return 0; }
  int GetReservedValue() override { return 0; }
  std::string GetPinDirectionText() override { return {}; }
  iVORN_Iterator* GetIterPins() override { return nullptr; }
  int GetSpecialPinKind() override { return 0; }
  bool HasParentPin() override { return false; }
  iVORN_Pin* GetParentPin() override { return nullptr; }
  iVORN_PNet* GetParentPNet() override { return nullptr; }
  iVORN_Component* GetParentComponent() override { return nullptr; }
};

using CHalvex_Pin_it = vorn::IteratorOf<CHalvex_Pin>;

#endif
