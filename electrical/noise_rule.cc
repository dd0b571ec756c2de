#include "electrical/noise_rule.h"

#include "host/key_tables.h"
#include "host/word_lists.h"

bool CHalvex_NoiseRule::ReadText(Halvex::KeyId key, Halvex::String& text) {
  Halvex::ContainerT<Halvex::IVornConstraint> constraint;
  if (!m_handle->GetConstraint(constraint, key)) return false;
  Halvex::EConstraintType type = Halvex::CT_NONE;
  return static_cast<bool>(constraint->GetValueByString(text, type));
}

bool CHalvex_NoiseRule::IsNetToNet() {
  Halvex::String type;
  return ReadText(vorn::key::PR_TYPE.id, type) && type == vorn::kNoiseRuleTypes[1];
}

bool CHalvex_NoiseRule::IsClassToClass() {
  Halvex::String type;
  return ReadText(vorn::key::PR_TYPE.id, type) && type == vorn::kNoiseRuleTypes[0];
}

std::string CHalvex_NoiseRule::GetFromObject() {
  Halvex::String name;
  return ReadText(vorn::key::PR_FROM_OBJ.id, name) ? name.str() : std::string();
}

std::string CHalvex_NoiseRule::GetToObject() {
  Halvex::String name;
  return ReadText(vorn::key::PR_TO_OBJ.id, name) ? name.str() : std::string();
}
