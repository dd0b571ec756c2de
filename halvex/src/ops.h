// The database operations a "fail" list can name (the kinds of object a
// handle can point at are in halvex/model.h).
#ifndef HALVEX_SRC_OPS_H
#define HALVEX_SRC_OPS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "halvex/model.h"

namespace Halvex {
namespace detail {

// Database operations that a "fail" list can name.
#define HALVEX_OPS(X)                                                                       \
  X(IsValid) X(GetIndex) X(GetName) X(OpenHalvex) X(GetListSnapshots) X(GetSnapshotByName)  \
  X(GetVornConfig) X(GetListTopLevelBlocks) X(GetVornDesign) X(GetIterPhysicalNets)        \
  X(GetIterElectricalNets) X(GetIterDiffPairs) X(GetIterVornComps) X(GetIterLayers)        \
  X(GetIterConstraintClasses) X(GetIterNoiseRules) X(GetIterConstVars) X(GetIterSchemes)   \
  X(GetConstraint) X(GetIterSchemaNetClassRules) X(GetIterSchemeNetClassRuleChild)         \
  X(GetIterLayerRules) X(GetLayerIndex) X(GetParentLayer) X(GetType) X(GetLayerNumber)     \
  X(GetMetallicLayerNumber) X(GetHierarchicalName) X(GetParentConstraintClass)             \
  X(GetIterChildConstraintClasses) X(GetIterLogicComp) X(GetLabel) X(GetAttribute)         \
  X(GetIterPins) X(GetPin) X(GetVornType) X(GetParentPin) X(GetParentPhysicalNet)          \
  X(GetParentVornComp) X(GetParentElectricalNet) X(GetIterFromTos) X(GetPinFrom)           \
  X(GetPinTo) X(GetIterPinPairs) X(GetParentDiffPair) X(GetConstraintClass) X(GetFirstPin) \
  X(GetSecondPin) X(GetFirstElecNet) X(GetSecondElecNet) X(GetValue) X(GetValueByString)      \
  X(GetListConfigs) X(FindElectricalNet) X(FindPin)

enum class Op : uint8_t {
#define HALVEX_OP_ENUM(name) name,
  HALVEX_OPS(HALVEX_OP_ENUM)
#undef HALVEX_OP_ENUM
      Count
};
static_assert(static_cast<int>(Op::Count) <= 64, "fail masks are 64 bits");

// The operation of that name; false for a name that is not a database operation.
bool OpFromName(std::string_view name, Op& op);
const char* OpName(Op op);

inline uint64_t OpBit(Op op) { return uint64_t{1} << static_cast<unsigned>(op); }


// Lists shorter than this are searched by walking them: the walk over a few
// records is as quick as hashing, and costs no memory.
constexpr size_t kIndexedListMin = 16;

}  // namespace detail
}  // namespace Halvex

#endif
