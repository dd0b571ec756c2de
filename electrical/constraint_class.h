// Constraint classes.
#ifndef VORN_ELECTRICAL_CONSTRAINT_CLASS_H
#define VORN_ELECTRICAL_CONSTRAINT_CLASS_H

#include <string>
#include <vector>

#include "host/constraint.h"

class CHalvex_ConstraintClass : public vorn::Wrapper<iVORN_ConstraintClass, Halvex::IVornConstraintClass>,
                                public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CONSTRAINTS
  std::string GetFullName() override;
  iVORN_ConstraintClass* GetParentConstraintClass() override;
  iVORN_Iterator* GetIterChildConstraintClasses() override;
};

using CHalvex_ConstraintClass_it = vorn::IteratorOf<CHalvex_ConstraintClass>;

namespace vorn {
// The class that names lead to level by level from the design's top-level
// classes (the element face of the iterator standing on it), or null; every
// iterator opened on the way is released.
iVORN_ConstraintClass* FindClassByNames(Api* api, const std::vector<std::string>& names);
}  // namespace vorn

#endif
