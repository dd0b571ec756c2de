// Words that constraint values are compared with, exactly.
#ifndef VORN_HOST_WORD_LISTS_H
#define VORN_HOST_WORD_LISTS_H

namespace vorn {

// Pin group roles (ASSIGN_PIN_GROUP).
inline constexpr const char* kPinGroupRoles[] = {"S", "L", "T"};
// Physical-net order types (ORDER_TYPE), in the order they are tried.
inline constexpr const char* kOrderTypes[] = {"Custom", "Complex", "Chained", "TShape", "HTree", "Star", "MST"};
// Noise rule types (PR_TYPE).
inline constexpr const char* kNoiseRuleTypes[] = {"Class-Class", "Net-Net"};

}  // namespace vorn

#endif
