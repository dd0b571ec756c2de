// Layer descriptions and usages (LAYER_DESC, LAYER_USAGE), compared exactly.
#ifndef VORN_STACKUP_LAYER_WORDS_H
#define VORN_STACKUP_LAYER_WORDS_H

namespace vorn {

inline constexpr const char* kLayerWords[] = {
    "Substrate", "Flexible Substrate", "Rigid Substrate", "Soldermask", "Adhesive", "Cover Layer",
    "Stiffener", "Signal",             "Plane",           "Mixed",      "Flooded Signal", "Plating"};

}  // namespace vorn

#endif
