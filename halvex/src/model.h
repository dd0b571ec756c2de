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
enum class Kind : uint8_t {
  Snapshot = 1, Config, Design, Layer, ConstraintClass, Scheme, Rule, LayerRule, NoiseRule,
  ConstVar, Component, LogicalComp, LogicalPin, Pin, PhysicalNet, FromTo, ElectricalNet,
  PinPair, DiffPair, Constraint
};

class ConstraintRec;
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
  // With stopAtInvalid, an element that passes the filter and is not valid
  // ends the search, as it ends a walk.
  size_t Find(const RecList& list, std::string_view name, uint64_t mask, bool filtered,
              bool stopAtInvalid = false) const;

 private:
  std::vector<uint32_t> slots_;    // open addressing: first position of a name + 1, 0 when free
  std::vector<uint32_t> next_;     // per position: the next position of the same name + 1, 0 at the end
  std::vector<uint32_t> invalid_;  // the positions of elements that are not valid, in order
};

// Lists shorter than this are searched by walking them: the walk over a few
// records is as quick as hashing, and costs no memory.
constexpr size_t kIndexedListMin = 16;

// Every record begins with its kind, a constraint's too: a handle holds an
// ObjectRec pointer and reads the kind before anything else (RecKind).
struct ObjectRec {
  Kind kind = Kind::Snapshot;
  bool hasName = false;
  uint32_t index = 0;      // the second word of Index, unmasked
  int32_t filterKey = 0;   // pin kind for pins, type for pin pairs
  mutable uint32_t slot = 0;  // the record's place in its kind's flat array, set while flattening
  uint64_t fail = 0;       // OpBit set for each operation that fails
  std::string name;
  std::vector<ConstraintRec> constraints;

  bool Fails(Op op) const { return (fail & OpBit(op)) != 0; }
  const ConstraintRec* FindConstraint(std::string_view key) const;
};

// A constraint key, interned for the life of the process: keys repeat on
// every object, and nearly all are the vocabulary's.
const std::string* InternKey(std::string_view key);

// One constraint value as stored, in 32 bytes: millions of them make up most
// of a design. The value is the code's own member. A number, or a short text
// or list with its rendering, sits in the record itself; anything more (a
// fail list among it, which few constraints have) goes to one heap block.
// GetValue and GetValueByString derive what they answer from it
// (constraint_value.h).
class ConstraintRec {
 public:
  ConstraintRec() : heap_(nullptr) {}
  ConstraintRec(const ConstraintRec& other) : heap_(nullptr) { *this = other; }
  ConstraintRec(ConstraintRec&& other) noexcept : heap_(nullptr) { Steal(other); }
  ConstraintRec& operator=(const ConstraintRec& other);
  ConstraintRec& operator=(ConstraintRec&& other) noexcept {
    if (this != &other) {
      Release();
      Steal(other);
    }
    return *this;
  }
  ~ConstraintRec() { Release(); }

  // Laid out by hand; members ending in _ belong to the methods.
  Kind kind = Kind::Constraint;  // first, as in ObjectRec
  uint8_t code = 0;              // value-type code 0..6
  uint8_t flags_ = 0;
  uint8_t unused_ = 0;
  uint32_t index = 0;
  const std::string* key_ = nullptr;
  uint32_t payloadSize_ = 0;
  uint32_t renderingSize_ = 0;
  union {
    char* heap_;
    char bytes_[8];
  };

  uint64_t Fail() const;
  void SetFail(uint64_t mask);
  bool Fails(Op op) const { return (Fail() & OpBit(op)) != 0; }
  std::string_view Key() const { return key_ != nullptr ? std::string_view(*key_) : std::string_view(); }
  const char* KeyText() const { return key_ != nullptr ? key_->c_str() : ""; }
  void SetKey(std::string_view key) { key_ = InternKey(key); }

  // The code's own member; the others read as zero or empty.
  int32_t IntValue() const;
  double DoubleValue() const;
  std::string_view Text() const { return code == 3 ? Payload() : std::string_view(); }
  size_t IntCount() const { return code == 4 ? payloadSize_ / sizeof(int32_t) : 0; }
  int32_t IntAt(size_t i) const;
  size_t DoubleCount() const { return code == 5 ? payloadSize_ / sizeof(double) : 0; }
  double DoubleAt(size_t i) const;
  bool HasRendering() const { return (flags_ & kRendered) != 0; }
  std::string_view Rendering() const;

  // Setting a value makes code the value's code.
  void SetInt(int32_t v);
  void SetDouble(double v);
  void SetText(std::string_view text);
  void SetInts(const std::vector<int32_t>& values);
  void SetDoubles(const std::vector<double>& values);
  void SetRendering(std::string_view text);
  std::vector<int32_t> Ints() const;
  std::vector<double> Doubles() const;

 private:
  static constexpr uint8_t kRendered = 1;
  static constexpr uint8_t kOnHeap = 2;  // heap_: [fail][number][payload][rendering], each where present
  static constexpr uint8_t kFail = 4;
  static constexpr uint8_t kNumber = 8;  // a code 1 or 2 value is stored

  struct Parts {
    uint64_t fail = 0;
    bool hasNumber = false;
    char number[8] = {};
    std::string payload;
    bool rendered = false;
    std::string rendering;
  };
  Parts Take() const;
  void Put(const Parts& parts);
  void Release();
  void Steal(ConstraintRec& other) noexcept;
  const char* Bytes() const { return (flags_ & kOnHeap) != 0 ? heap_ : bytes_; }
  size_t PayloadOffset() const { return ((flags_ & kFail) != 0 ? 8 : 0) + ((flags_ & kNumber) != 0 ? 8 : 0); }
  std::string_view Payload() const { return std::string_view(Bytes() + PayloadOffset(), payloadSize_); }
};
static_assert(sizeof(ConstraintRec) == 32, "a constraint record stays compact");

inline const ConstraintRec* ObjectRec::FindConstraint(std::string_view key) const {
  for (const ConstraintRec& c : constraints)
    if (c.Key() == key) return &c;
  return nullptr;
}

// What a handle's record is, constraint or not.
inline Kind RecKind(const ObjectRec* rec) { return *reinterpret_cast<const Kind*>(rec); }
inline const ObjectRec* AsHandle(const ConstraintRec* rec) { return reinterpret_cast<const ObjectRec*>(rec); }
inline const ConstraintRec* AsConstraint(const ObjectRec* rec) { return reinterpret_cast<const ConstraintRec*>(rec); }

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
