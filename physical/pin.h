// Pins.
#ifndef VORN_PHYSICAL_PIN_H
#define VORN_PHYSICAL_PIN_H

#include "host/constraint.h"
#include "vorn/vorn_ext.h"

class CHalvex_Pin : public vorn::Wrapper<iVORN_Pin, Halvex::IVornPin>, public iVORN_OwnConstraints, public iVORN_PinKind {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_INDEX
  VORN_WRAPPER_CLONE(CHalvex_Pin)
  VORN_WRAPPER_CONSTRAINTS

  std::string GetDisplayName() override;
  bool IsComponentPin() override;
  bool IsSpecialPin() override;
  int GetPinDirection() override;
  int GetAssignPinGroup() override;
  int GetReservedValue() override;
  std::string GetPinDirectionText() override;
  iVORN_Iterator* GetIterPins() override;
  int GetSpecialPinKind() override;
  int GetPinKind() override;
  bool HasParentPin() override;
  iVORN_Pin* GetParentPin() override;
  iVORN_PNet* GetParentPNet() override;
  iVORN_Component* GetParentComponent() override;
};

using CHalvex_Pin_it = vorn::IteratorOf<CHalvex_Pin>;

namespace vorn {

// Pin filters: the component pins (kind 0), and every kind from 0 to 10.
Halvex::BitContainerT<Halvex::EVornPinType> ComponentPinKinds();
Halvex::BitContainerT<Halvex::EVornPinType> AllPinKinds();

// The direction code of a database pin type, and the short word of a code.
int PinDirectionCode(Halvex::EPinType type);
const char* PinDirectionWord(int code);

// "$" and the index: the name of an object that has none.
std::string IndexName(int index);

}  // namespace vorn

#endif
