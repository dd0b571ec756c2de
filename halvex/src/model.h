// The in-memory design model that both the description loader and the
// database reader fill. After loading, records never move: handles and
// iterators point straight at them.
#ifndef HALVEX_SRC_MODEL_H
#define HALVEX_SRC_MODEL_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Kinds, stored in the first word of an object's Index.
enum class Kind : uint32_t {
  Snapshot = 1, Config, Design, Layer, ConstraintClass, Scheme, Rule, LayerRule, NoiseRule,
  ConstVar, Component, LogicalComp, LogicalPin, Pin, PhysicalNet, FromTo, ElectricalNet,
  PinPair, DiffPair, Constraint
};

struct ConstraintRec;
using RecList = std::vector<const struct ObjectRec*>;

// The positions of a list's elements by name, so that a lookup by name costs
// the same on a list of a million elements as on one of ten. Only elements
// that have a name the database gives are in it; positions of one name are
// chained in list order, so the first that passes a filter is found without
// a walk. An index that was never built answers by walking the list.
class NameIndex {
 public:
  static constexpr size_t kNone = ~size_t{0};

  void Build(const RecList& list);
  bool Built() const { return !slots_.empty(); }
  // The position of the first element of list named name whose filter key is
  // in mask (any element when filtered is false); list.size() when none is.
  size_t Find(const RecList& list, std::string_view name, uint64_t mask, bool filtered) const;

 private:
  std::vector<uint32_t> slots_;  // open addressing: first position of a name + 1, 0 when free
  std::vector<uint32_t> next_;   // per position: the next position of the same name + 1, 0 at the end
};

// Lists shorter than this are searched by walking them: the walk over a few
// records is as quick as hashing, and costs no memory.
constexpr size_t kIndexedListMin = 16;

struct ObjectRec {
  std::string name;
  bool hasName = false;
  Kind kind = Kind::Snapshot;
  uint32_t index = 0;      // the second word of Index, unmasked
  int32_t filterKey = 0;   // pin kind for pins, type for pin pairs
  uint64_t fail = 0;       // OpBit set for each operation that fails
  std::vector<ConstraintRec> constraints;

  bool Fails(Op op) const { return (fail & OpBit(op)) != 0; }
  const ConstraintRec* FindConstraint(std::string_view key) const;
};

// One constraint value as stored. GetValue and GetValueByString derive what
// they answer from it (constraint_value.h).
struct ConstraintRec : ObjectRec {  // name is the key
  int32_t code = 0;                 // value-type code 0..6
  int32_t intValue = 0;             // code 1
  double doubleValue = 0.0;         // code 2
  std::string text;                 // code 3
  std::vector<int32_t> ints;        // code 4
  std::vector<double> doubles;      // code 5
  bool hasRendering = false;        // the object form's "text" (or a bare code 6 text)
  std::string rendering;
};

inline const ConstraintRec* ObjectRec::FindConstraint(std::string_view key) const {
  for (const ConstraintRec& c : constraints)
    if (c.name == key) return &c;
  return nullptr;
}

struct LayerRec : ObjectRec {
  int32_t type = 0;
  int32_t number = 0;
  int32_t metallic = 0;
};

struct ClassRec : ObjectRec {
  const ClassRec* parent = nullptr;
  RecList children;
};

struct LayerRuleRec : ObjectRec {
  const LayerRec* layer = nullptr;  // null: GetParentLayer fails
  int32_t layerIndex = 0;
};

struct RuleRec : ObjectRec {
  RecList children;    // RuleRec
  RecList layerRules;  // LayerRuleRec
};

struct SchemeRec : ObjectRec {
  RecList rules;  // top-level RuleRec
};

struct NoiseRuleRec : ObjectRec {};

struct ConstVarRec : ObjectRec {
  int32_t type = 0;
  std::string value;
};

struct AttributeRec {
  std::string name;
  int32_t type = 2;
  std::string value;
};

struct LogicalCompRec : ObjectRec {
  bool hasLabel = false;
  std::string label;
  std::vector<AttributeRec> attributes;
};

struct CompRec;
struct PNetRec;
struct ENetRec;
struct DiffPairRec;

struct PinRec : ObjectRec {  // filterKey is the pin kind (EVornPinType)
  int32_t type = 0;          // EPinType
  const ObjectRec* logical = nullptr;  // null: GetPin fails
  const PinRec* parent = nullptr;
  const CompRec* component = nullptr;
  const PNetRec* pnet = nullptr;
  RecList children;  // PinRec whose parent this is, in load order
};

struct CompRec : ObjectRec {
  RecList logical;  // LogicalCompRec
  RecList pins;     // PinRec
  NameIndex pinNames;  // over pins, when there are many
};

struct FromToRec : ObjectRec {
  const PinRec* from = nullptr;
  const PinRec* to = nullptr;
  const PNetRec* pnet = nullptr;
};

struct PNetRec : ObjectRec {
  int32_t type = 0;
  const ENetRec* enet = nullptr;
  RecList pins;     // PinRec
  RecList fromTos;  // FromToRec
};

struct PinPairRec : ObjectRec {  // filterKey is the pin-pair type
  const PinRec* first = nullptr;
  const PinRec* second = nullptr;
  const ENetRec* enet = nullptr;
};

struct ENetRec : ObjectRec {
  const ClassRec* cls = nullptr;  // null: GetConstraintClass fails
  const DiffPairRec* diffPair = nullptr;
  RecList pnets;     // PNetRec naming this net, in their order
  RecList pinPairs;  // PinPairRec
};

struct DiffPairRec : ObjectRec {
  const ENetRec* first = nullptr;
  const ENetRec* second = nullptr;
};

struct DesignRec : ObjectRec {
  RecList layers;
  RecList classes;  // top-level ClassRec
  RecList schemes;
  RecList noiseRules;
  RecList constVars;
};

// A configuration owns every record below it.
struct ConfigRec : ObjectRec {
  DesignRec design;
  RecList components;
  RecList pins;  // the configuration's own pins list (pins of no component)
  RecList pnets;
  RecList enets;
  RecList diffPairs;
  NameIndex enetNames;  // over enets

  std::deque<LayerRec> layerStore;
  std::deque<ClassRec> classStore;
  std::deque<SchemeRec> schemeStore;
  std::deque<RuleRec> ruleStore;
  std::deque<LayerRuleRec> layerRuleStore;
  std::deque<NoiseRuleRec> noiseRuleStore;
  std::deque<ConstVarRec> constVarStore;
  std::deque<CompRec> compStore;
  std::deque<LogicalCompRec> logicalCompStore;
  std::deque<ObjectRec> logicalPinStore;
  std::deque<PinRec> pinStore;  // every pin: components' pins in order, then the own list
  std::deque<PNetRec> pnetStore;
  std::deque<FromToRec> fromToStore;
  std::deque<ENetRec> enetStore;
  std::deque<PinPairRec> pinPairStore;
  std::deque<DiffPairRec> diffPairStore;
};

struct SnapshotRec : ObjectRec {
  std::vector<std::string> blocks;
  std::vector<std::unique_ptr<ConfigRec>> configs;
};

struct Model {
  uint64_t fail = 0;  // the top level's fail list: connection operations
  std::vector<std::unique_ptr<SnapshotRec>> snapshots;
  RecList snapshotList;
};

// Builds the name indexes of every configuration, once the model is complete.
void IndexNames(Model& model);

}  // namespace detail
}  // namespace Halvex

#endif
