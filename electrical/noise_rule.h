// Crosstalk rules between two nets or two classes.
#ifndef VORN_ELECTRICAL_NOISE_RULE_H
#define VORN_ELECTRICAL_NOISE_RULE_H

#include "host/constraint.h"

class CHalvex_NoiseRule : public vorn::Wrapper<iVORN_NoiseRule, Halvex::IVornNoiseRule>, public iVORN_OwnConstraints {
 public:
  using Wrapper::Wrapper;
  VORN_WRAPPER_CONSTRAINTS
  bool IsNetToNet() override;
  bool IsClassToClass() override;
  std::string GetFromObject() override;
  std::string GetToObject() override;

 private:
  // The key's text read straight from the database; false when missing or
  // unreadable.
  bool ReadText(Halvex::KeyId key, Halvex::String& text);
};

using CHalvex_NoiseRule_it = vorn::IteratorOf<CHalvex_NoiseRule>;

#endif
