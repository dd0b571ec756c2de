// Pins.
#ifndef VORN_PHYSICAL_PIN_H
#define VORN_PHYSICAL_PIN_H

#include "host/constraint.h"
#include "vorn/vorn_ext.h"

class CHalvex_Pin
    : public vorn::Cloneable<
          vorn::WithConstraints<vorn::Indexed<vorn::Named<vorn::Wrapper<iVORN_Pin, Halvex::IVornPin>>>>,
          CHalvex_Pin>,
      public iVORN_PinKind {
 public:
  using Cloneable::Cloneable;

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
