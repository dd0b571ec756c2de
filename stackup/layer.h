// Layers of the stackup.
#ifndef VORN_STACKUP_LAYER_H
#define VORN_STACKUP_LAYER_H

#include "electrical/constraint.h"

class CHalvex_Layer : public vorn::WithConstraints<vorn::Named<vorn::Wrapper<iVORN_Layer, Halvex::IVornLayer>>> {
 public:
  using WithConstraints::WithConstraints;
  bool IsConductor() override { return false; }
  bool IsPlane() override { return false; }
  bool IsPlatingOrSoldermask() override { return false; }
  bool IsDielectric() override { return false; }
  bool IsEnabled() override { return false; }
  int GetLayerNumber() override { return 0; }
  int GetMetallicLayerNumber() override { return 0; }
  double GetDielectricConstant() override { return 0.0; }
  double GetBulkResistivity() override { return 0.0; }
  double GetThickness() override { return 0.0; }
  double GetTraceWidth() override { return 0.0; }
};

using CHalvex_Layer_it = vorn::IteratorOf<CHalvex_Layer>;

#endif
