// The per-layer part of a net class rule.
#ifndef VORN_STACKUP_LAYER_RULE_H
#define VORN_STACKUP_LAYER_RULE_H

#include "host/constraint.h"

class CHalvex_LayerRule : public vorn::Wrapper<iVORN_LayerRule, Halvex::IVornLayerRule>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_CONSTRAINTS
  int GetLayerIndex() override;
  std::string GetParentLayerName() override;
  iVORN_Layer* GetParentLayer() override;
  double GetTypTraceWidth() override;
  double GetTypImpedance() override;
  bool IsRoutable() override;
};

using CHalvex_LayerRule_it = vorn::IteratorOf<CHalvex_LayerRule>;

#endif
