#include "diff_records.h"

namespace vorn_tool {

namespace {

const char* const kKindNames[kKindCount] = {"design",     "layers",    "net_class_rules", "layer_rules",
                                            "constraint_classes", "enets", "pin_pairs",   "dif_pairs",
                                            "pnets",      "from_tos",  "components",      "pins",
                                            "noise_rules", "const_vars"};

}  // namespace

const char* KindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

}  // namespace vorn_tool
