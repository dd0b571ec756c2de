// Pin pairs and differential pairs.
#ifndef VORN_ELECTRICAL_PAIRS_H
#define VORN_ELECTRICAL_PAIRS_H

#include "host/constraint.h"

class CHalvex_PinPair
    : public vorn::Wrapper<iVORN_PinPair, Halvex::IVornPinPair>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CONSTRAINTS
  iVORN_Pin* GetFirstPin() override;
  iVORN_Pin* GetSecondPin() override;
  iVORN_ENet* GetParentENet() override;
};

using CHalvex_PinPair_it = vorn::IteratorOf<CHalvex_PinPair>;

class CHalvex_DifPair
    : public vorn::Wrapper<iVORN_DifPair, Halvex::IVornDiffPair>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_NAME
  VORN_WRAPPER_CONSTRAINTS
  iVORN_ENet* GetFirstENet() override;
  iVORN_ENet* GetSecondENet() override;
};

using CHalvex_DifPair_it = vorn::IteratorOf<CHalvex_DifPair>;

#endif
