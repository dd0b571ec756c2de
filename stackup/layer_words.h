// Layer descriptions and usages (LAYER_DESC, LAYER_USAGE), compared exactly.
#ifndef VORN_STACKUP_LAYER_WORDS_H
#define VORN_STACKUP_LAYER_WORDS_H

namespace vorn {

inline constexpr const char* kDielectricDescriptions[] = {
    "Substrate", "Flexible Substrate", "Rigid Substrate", "Soldermask", "Adhesive", "Cover Layer", "Stiffener"};
inline constexpr const char* kConductorUsages[] = {"Signal", "Plane", "Mixed", "Flooded Signal"};
inline constexpr const char* kConductorPlating[] = {"Plating"};

// The words the layer tests compare with.
inline constexpr const char* kSoldermaskWord = kDielectricDescriptions[3];
inline constexpr const char* kSignalWord = kConductorUsages[0];
inline constexpr const char* kPlatingWord = kConductorPlating[0];

}  // namespace vorn

#endif
