#include "electrical/const_var.h"

// An unreadable type leaves 0, so it counts as type 0.
bool CHalvex_ConstVariableWrapper::IsVarType0() {
  Halvex::EConstVarType type = Halvex::CONST_VAR_NUMBER;
  m_handle->GetType(type);
  return type == Halvex::CONST_VAR_NUMBER;
}

std::string CHalvex_ConstVariableWrapper::GetValue() {
  Halvex::String value;
  m_handle->GetValue(value);
  return value.str();
}
