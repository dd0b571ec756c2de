// Design constant variables. The public class CHalvex_ConstVariable is the
// interface hosts call; this is its implementation.
#ifndef VORN_ELECTRICAL_CONST_VAR_H
#define VORN_ELECTRICAL_CONST_VAR_H

#include "host/wrapper.h"

class CHalvex_ConstVariableWrapper : public vorn::Wrapper<CHalvex_ConstVariable, Halvex::IVornConstVar> {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  bool IsVarType0() override;
  std::string GetValue() override;
};

using CHalvex_ConstVariable_it = vorn::IteratorOf<CHalvex_ConstVariableWrapper>;

#endif
