#include "physical/component.h"

#include "host/session.h"
#include "host/key_tables.h"
#include "physical/pin.h"
#include "shared/misc_string.h"

using Halvex::IVornComp;

namespace {

// The first logical component of the component; false when it has none.
bool FirstLogical(const Halvex::ContainerT<IVornComp>& component, Halvex::IteratorT<Halvex::IComp>& logical) {
  return static_cast<bool>(component->GetIterLogicComp(logical));
}

}  // namespace

std::string CHalvex_Component::GetDisplayName() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (!name.empty()) return name;
  Halvex::IteratorT<Halvex::IComp> logical;
  if (FirstLogical(m_handle, logical)) {
    Halvex::String label;
    if (logical->GetLabel(label)) name = label.str();
  }
  if (name.empty()) name = vorn::IndexName(GetIndex());
  return name;
}

iVORN_Iterator* CHalvex_Component::GetIterPins() {
  return vorn::Enumerate<CHalvex_Pin_it>(m_api, m_handle, &IVornComp::GetIterPins, vorn::ComponentPinKinds());
}

int CHalvex_Component::GetPinCount() {
  Halvex::IteratorT<Halvex::IVornPin> it;
  if (!m_handle->GetIterPins(it, vorn::ComponentPinKinds())) return 0;
  int count = 0;
  for (; it->IsValid(); it++) ++count;
  return count;
}

int CHalvex_Component::GetPinCountOfKind(int kind) {
  if (kind < 0 || kind > 10) return 0;
  Halvex::IteratorT<Halvex::IVornPin> it;
  if (!m_handle->GetIterPins(it, Halvex::BitContainerT<Halvex::EVornPinType>(static_cast<Halvex::EVornPinType>(kind))))
    return 0;
  int count = 0;
  for (; it->IsValid(); it++) ++count;
  return count;
}

// As FindENet: the database's index for a name, the walk for the empty name.
// Both stop at the first pin that is not valid, as GetPinCount does.
iVORN_Pin* CHalvex_Component::FindPin(const char* name) {
  if (name == nullptr) return nullptr;
  if (*name != '\0') {
    Halvex::IteratorT<Halvex::IVornPin> it;
    if (m_handle->FindPin(it, vorn::ComponentPinKinds(), Halvex::String(name)))
      return vorn::ElementAt<CHalvex_Pin_it>(m_api, it);
  }
  return vorn::FindByName<CHalvex_Pin_it>(GetIterPins(), name, true);
}

int CHalvex_Component::GetDiscreteType() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (name.empty()) return GetPartNumberType();
  const vorn::DiscretePrefixes* discretes = m_api->Discretes();
  if (discretes == nullptr) return vorn::kNoDiscretes;
  return vorn::ClassifyByPrefixes(*discretes, name);
}

int CHalvex_Component::GetPartNumberType() {
  Halvex::IteratorT<Halvex::IComp> logical;
  if (!FirstLogical(m_handle, logical)) return vorn::kIc;
  Halvex::String partNumber;
  if (!logical->GetAttribute(Halvex::String("Part Number"), partNumber, Halvex::ATTRIBUTE_TEXT)) return vorn::kIc;
  const int code = vorn::PartNumberType(partNumber.str());
  return code != 0 ? code : vorn::kIc;
}

double CHalvex_Component::GetComponentValue() {
  Halvex::ContainerT<Halvex::IVornConstraint> c;
  if (!m_handle->GetConstraint(c, vorn::key::VALUE.id) &&
      !m_handle->GetConstraint(c, vorn::key::DEF_VALUE.id))
    return 0.0;
  Halvex::ConstraintData data;
  c->GetValue(data);  // a failed read leaves a record of no type
  if (data.IsDoubleType()) return data.DoubleValue;
  if (!data.IsStringType()) return 0.0;
  // A trailing A is an ampere, not atto; M is mega and F femto.
  double value = 0.0;
  if (!vorn::Misc_String::ParseValueWithUnit(data.StringValue, value, true, false, false)) return 0.0;
  return value;
}

std::string CHalvex_Component::GetPartModel() { return vorn::ConstraintText(m_handle, vorn::key::PART_MODEL.id); }

std::string CHalvex_Component::GetPartTech() { return vorn::ConstraintText(m_handle, vorn::key::PART_TECH.id); }
