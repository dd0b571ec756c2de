#include "electrical/constraint_class.h"

#include "host/session.h"

using Halvex::IVornConstraintClass;

std::string CHalvex_ConstraintClass::GetFullName() {
  std::string name = GetName();
  iVORN_ConstraintClass* parent = GetParentConstraintClass();
  while (parent != nullptr) {
    name = parent->GetName() + "/" + name;
    iVORN_ConstraintClass* grandparent = parent->GetParentConstraintClass();
    parent->Release();
    parent = grandparent;
  }
  return name;
}

iVORN_ConstraintClass* CHalvex_ConstraintClass::GetParentConstraintClass() {
  return vorn::Related<CHalvex_ConstraintClass>(m_api, m_handle, &IVornConstraintClass::GetParentConstraintClass);
}

iVORN_Iterator* CHalvex_ConstraintClass::GetIterChildConstraintClasses() {
  return vorn::Enumerate<CHalvex_ConstraintClass_it>(m_api, m_handle,
                                                     &IVornConstraintClass::GetIterChildConstraintClasses);
}

namespace vorn {

iVORN_ConstraintClass* FindClassByNames(Api* api, const std::vector<std::string>& names) {
  CHalvex_ConstraintClass_it* it = nullptr;
  for (const std::string& name : names) {
    iVORN_Iterator* next = nullptr;
    if (it == nullptr) {
      next = api->GetIterConstraintClasses();
    } else {
      next = it->GetIterChildConstraintClasses();
      it->Release();
    }
    it = dynamic_cast<CHalvex_ConstraintClass_it*>(next);
    if (it == nullptr) return nullptr;
    while (it->IsValid() && it->GetName() != name) it->Next();
    if (!it->IsValid()) {
      it->Release();
      return nullptr;
    }
  }
  return it;
}

}  // namespace vorn
