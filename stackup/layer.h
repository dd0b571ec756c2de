// Layers of the stackup.
#ifndef VORN_STACKUP_LAYER_H
#define VORN_STACKUP_LAYER_H

#include "host/constraint.h"

class CHalvex_Layer : public vorn::Wrapper<iVORN_Layer, Halvex::IVornLayer>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CONSTRAINTS
  bool IsConductor() override;
  bool IsPlane() override;
  bool IsPlatingOrSoldermask() override;
  bool IsDielectric() override { return !IsConductor(); }
  bool IsEnabled() override;
  int GetLayerNumber() override;
  int GetMetallicLayerNumber() override;
  double GetDielectricConstant() override;
  double GetBulkResistivity() override;
  double GetThickness() override;
  double GetTraceWidth() override;
};

using CHalvex_Layer_it = vorn::IteratorOf<CHalvex_Layer>;

#endif
