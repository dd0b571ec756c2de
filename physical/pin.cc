#include "physical/pin.h"

#include <cstdio>

#include "host/key_tables.h"
#include "host/word_lists.h"
#include "physical/component.h"
#include "physical/pnet.h"

using Halvex::IVornPin;

namespace {

// Special-pin kind of the pin kinds 0 to 5; other kinds give 0.
constexpr int kSpecialKinds[] = {0, 1, 2, 0, 3, 3};

// What the pin kind reads; false when the database cannot say.
bool ReadKind(const Halvex::ContainerT<IVornPin>& pin, int& kind) {
  Halvex::EVornPinType value = Halvex::VORN_PIN_COMPONENT;
  if (!pin->GetVornType(value)) return false;
  kind = static_cast<int>(value);
  return true;
}

}  // namespace

namespace vorn {

Halvex::BitContainerT<Halvex::EVornPinType> ComponentPinKinds() {
  return Halvex::BitContainerT<Halvex::EVornPinType>(Halvex::VORN_PIN_COMPONENT);
}

Halvex::BitContainerT<Halvex::EVornPinType> AllPinKinds() {
  Halvex::BitContainerT<Halvex::EVornPinType> kinds;
  for (int kind = 0; kind <= 10; ++kind) kinds |= static_cast<Halvex::EVornPinType>(kind);
  return kinds;
}

int PinDirectionCode(Halvex::EPinType type) {
  switch (static_cast<int>(type)) {
    case 2:
      return 1;
    case 5:
      return 2;
    case 6:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    case 1:
      return 6;
    case 7:
    case 8:
      return 7;
    case 9:
      return 8;
    case 15:
      return 9;
    default:  // 0, 10 to 14 and anything else
      return 0;
  }
}

const char* PinDirectionWord(int code) {
  static const char* const words[] = {"", "o", "oc", "oe", "bi", "tri", "i"};
  return code >= 0 && code < static_cast<int>(sizeof words / sizeof words[0]) ? words[code] : "";
}

std::string IndexName(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "$%d", index);
  return text;
}

}  // namespace vorn

std::string CHalvex_Pin::GetDisplayName() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (!name.empty()) return name;
  if (!IsComponentPin()) return name;
  Halvex::ContainerT<Halvex::IPin> logical;
  if (m_handle->GetPin(logical)) {
    Halvex::String logicalName;
    if (logical->GetName(logicalName)) name = logicalName.str();
  }
  if (name.empty()) name = vorn::IndexName(GetIndex());
  return name;
}

bool CHalvex_Pin::IsComponentPin() {
  int kind = -1;
  return ReadKind(m_handle, kind) && kind == 0;
}

bool CHalvex_Pin::IsSpecialPin() {
  int kind = -1;
  return ReadKind(m_handle, kind) && kind >= 1 && kind <= 5;
}

int CHalvex_Pin::GetSpecialPinKind() {
  int kind = -1;
  if (!ReadKind(m_handle, kind) || kind < 0 || kind > 5) return 0;
  return kSpecialKinds[kind];
}

int CHalvex_Pin::GetPinKind() {
  int kind = -1;
  return ReadKind(m_handle, kind) ? kind : -1;
}

int CHalvex_Pin::GetPinDirection() {
  Halvex::EPinType type = Halvex::PIN_UNSPECIFIED;
  if (!m_handle->GetType(type)) return 0;
  return vorn::PinDirectionCode(type);
}

std::string CHalvex_Pin::GetPinDirectionText() { return vorn::PinDirectionWord(GetPinDirection()); }

int CHalvex_Pin::GetAssignPinGroup() {
  // A failed read gives empty text: no role.
  const auto role = vorn::TakeText(ConstraintByKey(vorn::key::ASSIGN_PIN_GROUP.id));
  if (!role) return 0;
  for (size_t i = 0; i < sizeof vorn::kPinGroupRoles / sizeof vorn::kPinGroupRoles[0]; ++i)
    if (*role == vorn::kPinGroupRoles[i]) return static_cast<int>(i);
  return 0;
}

int CHalvex_Pin::GetReservedValue() {
  iVORN_Component* component = GetParentComponent();
  if (component == nullptr) return 0;
  const int value = component->GetPinReservedValue(this);
  component->Release();
  return value;
}

iVORN_Iterator* CHalvex_Pin::GetIterPins() {
  return vorn::Enumerate<CHalvex_Pin_it>(m_api, m_handle, &IVornPin::GetIterPins, vorn::AllPinKinds());
}

bool CHalvex_Pin::HasParentPin() {
  Halvex::ContainerT<IVornPin> parent;
  return static_cast<bool>(m_handle->GetParentPin(parent));
}

iVORN_Pin* CHalvex_Pin::GetParentPin() {
  return vorn::Related<CHalvex_Pin>(m_api, m_handle, &IVornPin::GetParentPin);
}

iVORN_PNet* CHalvex_Pin::GetParentPNet() {
  return vorn::Related<CHalvex_PNet>(m_api, m_handle, &IVornPin::GetParentPhysicalNet);
}

iVORN_Component* CHalvex_Pin::GetParentComponent() {
  return vorn::Related<CHalvex_Component>(m_api, m_handle, &IVornPin::GetParentVornComp);
}
