#include "constraints.h"

#include <cmath>
#include <memory>

#include "handle.h"

namespace vorn_py {

namespace {

struct ReleaseConstraint {
  void operator()(iVORN_Constraint* p) const { p->Release(); }
};

}  // namespace

int ValueType(iVORN_Constraint* c) {
  auto* typed = dynamic_cast<iVORN_ConstraintType*>(c);
  return typed != nullptr ? typed->GetValueType() : 3;
}

py::object ConstraintValue(iVORN_Constraint* c) {
  const int type = ValueType(c);
  switch (type) {
    case 0:
      return py::none();
    case 1:
      return py::int_(c->GetValueInt());
    case 2:
      return py::float_(c->GetValueDouble());
    case 4:
    case 5: {
      std::vector<double> values;
      c->AppendValues(values);
      py::list out;
      for (double v : values) {
        // Integers are handed over as doubles; one no integer type holds stays a float.
        if (type == 4 && std::isfinite(v) && std::fabs(v) < 9.2e18)
          out.append(py::int_(static_cast<long long>(v)));
        else
          out.append(py::float_(v));
      }
      return std::move(out);
    }
    default:  // text, and kinds without a Python shape of their own
      return Str(c->GetValueText());
  }
}

py::list OwnConstraints(iVORN_OwnConstraints* own) {
  py::list out;
  if (own == nullptr) return out;
  const int count = own->GetOwnConstraintCount();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<iVORN_Constraint, ReleaseConstraint> c(own->GetOwnConstraint(i));
    if (c == nullptr) continue;
    out.append(py::make_tuple(Str(c->GetName()), ConstraintValue(c.get())));
  }
  return out;
}

}  // namespace vorn_py
