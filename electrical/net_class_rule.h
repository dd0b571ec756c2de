// Net class rules of the master scheme.
#ifndef VORN_ELECTRICAL_NET_CLASS_RULE_H
#define VORN_ELECTRICAL_NET_CLASS_RULE_H

#include <string>

#include "host/constraint.h"

class CHalvex_NetClassRule : public vorn::Wrapper<iVORN_NetClassRule, Halvex::IVornSchemaNetClassRule>,
                             public iVORN_OwnConstraints {
 public:
  // path is the text the rule was found by; GetName reports it.
  CHalvex_NetClassRule(vorn::Api* api, const Handle& handle, std::string path)
      : Wrapper(api, handle), m_path(std::move(path)) {}
  VORN_WRAPPER_CONSTRAINTS
  std::string GetName() override { return m_path; }
  iVORN_Iterator* GetIterLayerRules() override;

 private:
  std::string m_path;
};

#endif
