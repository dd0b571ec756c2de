// From-tos of a physical net; only ever the element face of an iterator.
#ifndef VORN_PHYSICAL_FROMTO_H
#define VORN_PHYSICAL_FROMTO_H

#include "host/constraint.h"

class CHalvex_FromTo : public vorn::Wrapper<iVORN_FromTo, Halvex::IVornFromTo>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CONSTRAINTS
  iVORN_Pin* GetPinFrom() override;
  iVORN_Pin* GetPinTo() override;
  iVORN_PNet* GetParentPNet() override;
  std::string GetLayerName() override;
  iVORN_Layer* GetLayer() override;
  double GetTraceWidth() override;
  double GetImpedance() override;
};

using CHalvex_FromTo_it = vorn::IteratorOf<CHalvex_FromTo>;

#endif
