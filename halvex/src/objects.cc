// The database objects' operations: each is a lookup on the record its handle
// stands on. An empty handle, a record outside its array, or an operation
// named in the record's fail list gives a false Result and leaves the
// out-parameters alone.
#include <algorithm>
#include <string_view>
#include <vector>

#include "constraint_value.h"
#include "flat_access.h"
#include "halvex/halvex.h"
#include "loader.h"
#include "vocabulary.h"

namespace Halvex {
namespace detail {
namespace {

constexpr uint64_t kAll = ~uint64_t{0};

template <class R>
bool Fails(const Flat& m, const R& r, Op op) {
  if constexpr (std::is_same_v<R, FCons>) {
    return (m.ConsFail(static_cast<uint32_t>(&r - m.cons.p)) & OpBit(op)) != 0;
  } else {
    return (m.FailOf(r.h.fail) & OpBit(op)) != 0;
  }
}

// The record a handle stands on, when it is of kind R and op may run on it.
template <class R>
const R* Get(const Flat* m, uint8_t kind, uint32_t index, Op op) {
  if (m == nullptr || kind != static_cast<uint8_t>(Traits<R>::kind)) return nullptr;
  const R* r = Traits<R>::Of(*m).At(index);
  return r != nullptr && !Fails(*m, *r, op) ? r : nullptr;
}

// Text as a C string reads it: up to a zero byte.
void SetCText(String& out, std::string_view text) { out.str().assign(text.substr(0, text.find('\0'))); }

template <class R, class T>
Result Fill(const Flat& m, ContainerT<T>& out, uint32_t target) {
  if (Traits<R>::Of(m).At(target) == nullptr) return false;
  Access::Bind(out, &m, static_cast<uint8_t>(Traits<R>::kind), target);
  return true;
}

// An enumeration over a list of elements E.
template <class E, class T>
Result Start(const Flat& m, IteratorT<T>& it, Range list, uint64_t mask = kAll, bool filtered = false) {
  if (!m.refs.Holds(list)) return false;
  Access::StartAt(it, &m, static_cast<uint8_t>(Traits<E>::kind), m.refs.p + list.begin, list.count, 0, mask,
                  filtered, true);
  return true;
}

// A list of a tree (children, or the top level when parent is kNoIndex):
// every element names parent as its own and stands in it once. A damaged
// image could otherwise make a tree into a graph whose walk never ends.
template <class E>
bool TreeList(const Flat& m, Range list, uint32_t parent) {
  if (!m.refs.Holds(list)) return false;
  const uint32_t* at = m.refs.p + list.begin;
  for (uint32_t i = 0; i < list.count; ++i) {
    const E* e = Traits<E>::Of(m).At(at[i]);
    if (e == nullptr || e->parent != parent) return false;
  }
  if (list.count <= 32) {
    for (uint32_t i = 0; i < list.count; ++i)
      for (uint32_t j = i + 1; j < list.count; ++j)
        if (at[i] == at[j]) return false;
    return true;
  }
  std::vector<uint32_t> sorted(at, at + list.count);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

}  // namespace
}  // namespace detail

using namespace detail;

// The record of this handle, of type R, for operation op; false otherwise.
#define HALVEX_REC(R, op)                                  \
  const Flat* m = model_;                                  \
  const R* r = Get<R>(m, kind_, index_, Op::op);           \
  if (r == nullptr) return false

#define HALVEX_FOLLOW(R, op, Target, member, out) \
  HALVEX_REC(R, op);                              \
  return Fill<Target>(*m, out, r->member)

#define HALVEX_LIST(R, op, E, member, it, ...) \
  HALVEX_REC(R, op);                           \
  return Start<E>(*m, it, r->member, ##__VA_ARGS__)

#define HALVEX_READ(R, op, member, out) \
  HALVEX_REC(R, op);                    \
  out = static_cast<std::remove_reference_t<decltype(out)>>(r->member); \
  return true

namespace {
bool Allows(const Flat* m, uint8_t kind, uint32_t index, Op op) {
  if (m == nullptr) return false;
  if (kind == static_cast<uint8_t>(Kind::Constraint)) return Get<FCons>(m, kind, index, op) != nullptr;
  const Head* h = HeadOf(*m, kind, index);
  return h != nullptr && (m->FailOf(h->fail) & OpBit(op)) == 0;
}
}  // namespace

Result IObject::IsValid() const { return Allows(model_, kind_, index_, Op::IsValid); }

Result IObject::GetIndex(Index& index) const {
  if (!Allows(model_, kind_, index_, Op::GetIndex)) return false;
  index.First = kind_;
  index.Second = kind_ == static_cast<uint8_t>(Kind::Constraint) ? model_->ConsIndex(index_)
                                                                 : HeadOf(*model_, kind_, index_)->index;
  return true;
}

namespace {
// The object's name as stored; false when it has none.
bool NameOf(const Flat* m, uint8_t kind, uint32_t index, std::string_view& text) {
  if (!Allows(m, kind, index, Op::GetName)) return false;
  if (kind == static_cast<uint8_t>(Kind::Constraint)) return m->ConsKey(index, text);
  return m->Text(HeadOf(*m, kind, index)->name, text);
}

// The constraints an object owns, when it may hand them out.
const Range* OwnedCons(const Flat* m, uint8_t kind, uint32_t index) {
  const Head* head = nullptr;
  const Range* owned = nullptr;
  if (m == nullptr || !HeadAndCons(*m, kind, index, head, owned)) return nullptr;
  if ((m->FailOf(head->fail) & OpBit(Op::GetConstraint)) != 0) return nullptr;
  return m->cons.Holds(*owned) ? owned : nullptr;
}
}  // namespace

KeyId KeyOf(std::string_view key) { return KeyId{VocabularyNumber(key)}; }

Result IObject::GetName(String& name) const {
  std::string_view text;
  if (!NameOf(model_, kind_, index_, text)) return false;
  SetCText(name, text);
  return true;
}

Result IObject::GetNameView(std::string_view& name) const {
  std::string_view text;
  if (!NameOf(model_, kind_, index_, text)) return false;
  name = text.substr(0, text.find('\0'));
  return true;
}

Result IObjectVorn::GetConstraint(ContainerT<IVornConstraint>& constraint, const char* key) const {
  if (key == nullptr) return false;
  const Range* owned = OwnedCons(model_, kind_, index_);
  if (owned == nullptr) return false;
  // A vocabulary key is found by its number; only other keys compare texts.
  const std::string_view wanted(key);
  const uint32_t number = VocabularyNumber(wanted);
  const uint32_t at = number != 0 ? FindConsByNumber(*model_, *owned, number) : FindConsByText(*model_, *owned, wanted);
  return at != kNoIndex && Fill<FCons>(*model_, constraint, at);
}

Result IObjectVorn::GetConstraint(ContainerT<IVornConstraint>& constraint, KeyId key) const {
  const Range* owned = OwnedCons(model_, kind_, index_);
  if (owned == nullptr) return false;
  const uint32_t at = FindConsByNumber(*model_, *owned, key.number);
  return at != kNoIndex && Fill<FCons>(*model_, constraint, at);
}

Result IObjectVorn::GetConstraint(ContainerT<IVornConstraint>& constraint, const String& key) const {
  return GetConstraint(constraint, static_cast<const char*>(key));
}

Result IObjectVorn::GetConstraintCount(uint32_t& count) const {
  const Range* owned = OwnedCons(model_, kind_, index_);
  if (owned == nullptr) return false;
  count = owned->count;
  return true;
}

Result IObjectVorn::GetConstraintAt(ContainerT<IVornConstraint>& constraint, uint32_t position) const {
  const Range* owned = OwnedCons(model_, kind_, index_);
  if (owned == nullptr || position >= owned->count) return false;
  return Fill<FCons>(*model_, constraint, owned->begin + position);
}

Result IVornConstraint::GetValue(ConstraintData& data) const {
  HALVEX_REC(FCons, GetValue);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  FillValueOf(view, data);
  return true;
}

Result IVornConstraint::GetValueByString(String& text, EConstraintType& type) const {
  HALVEX_REC(FCons, GetValueByString);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  text.str() = RenderValueOf(view);
  type = static_cast<EConstraintType>(r->Code());
  return true;
}

Result IVornConstraint::GetValueByString(std::string& text, EConstraintType& type) const {
  HALVEX_REC(FCons, GetValueByString);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  RenderValueInto(view, text);
  type = static_cast<EConstraintType>(r->Code());
  return true;
}

Result IVornConstraint::GetValueByString(std::string_view& text, std::string& buffer, EConstraintType& type) const {
  HALVEX_REC(FCons, GetValueByString);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  if (view.HasRendering()) {
    text = view.Rendering();
  } else if (view.code == CT_TEXT) {
    text = view.Text();
  } else {
    RenderValueInto(view, buffer);
    text = buffer;
  }
  type = static_cast<EConstraintType>(r->Code());
  return true;
}

// The members GetValue sets for a number: what FillValueOf sets, read alone.
Result IVornConstraint::GetValueDouble(double& value) const {
  HALVEX_REC(FCons, GetValue);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  value = 0.0;
  switch (view.code) {
    case CT_INTEGER: value = view.IntValue(); break;
    case CT_DOUBLE: value = view.DoubleValue(); break;
    case CT_TEXT: {
      bool whole = false;
      int32_t i = 0;
      TextNumber(view.Text(), value, whole, i);
      break;
    }
    default: break;
  }
  return true;
}

Result IVornConstraint::GetValueInt(int32_t& value) const {
  HALVEX_REC(FCons, GetValue);
  const ConsView view(*m, index_);
  if (!view.Valid()) return false;
  value = 0;
  if (view.code == CT_INTEGER) {
    value = view.IntValue();
  } else if (view.code == CT_TEXT) {
    double d = 0;
    bool whole = false;
    if (!TextNumber(view.Text(), d, whole, value) || !whole) value = 0;
  }
  return true;
}

Result IVornConstraint::GetValueType(EConstraintType& type) const {
  HALVEX_REC(FCons, GetValue);
  if (!ConsView(*m, index_).Valid()) return false;
  type = static_cast<EConstraintType>(r->Code());
  return true;
}

Result ISnapshot::GetVornConfig(ContainerT<IVornConfig>& config, const String& name) const {
  HALVEX_REC(FSnapshot, GetVornConfig);
  if (!m->configs.Holds(r->configs)) return false;
  for (uint32_t i = r->configs.begin; i < r->configs.begin + r->configs.count; ++i) {
    std::string_view text;
    if (m->Text(m->configs.p[i].h.name, text) && text == name.str()) return Fill<FConfig>(*m, config, i);
  }
  return false;
}

Result ISnapshot::GetListTopLevelBlocks(ListT<BlockInfo>& blocks) const {
  HALVEX_REC(FSnapshot, GetListTopLevelBlocks);
  if (!m->texts.Holds(r->blocks)) return false;
  blocks.Clear();
  for (uint32_t i = r->blocks.begin; i < r->blocks.begin + r->blocks.count; ++i) {
    std::string_view text;
    m->Text(m->texts.p[i], text);
    blocks.Add(BlockInfo{String(std::string(text))});
  }
  return true;
}

Result ISnapshot::GetListConfigs(ListT<ConfigInfo>& configs) const {
  HALVEX_REC(FSnapshot, GetListConfigs);
  if (!m->configs.Holds(r->configs)) return false;
  configs.Clear();
  for (uint32_t i = r->configs.begin; i < r->configs.begin + r->configs.count; ++i) {
    std::string_view text;
    m->Text(m->configs.p[i].h.name, text);
    configs.Add(ConfigInfo{String(std::string(text))});
  }
  return true;
}

Result IVornConfig::GetVornDesign(ContainerT<IVornDesign>& design) const {
  HALVEX_REC(FConfig, GetVornDesign);
  return Fill<FDesign>(*m, design, index_);
}
Result IVornConfig::GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const {
  HALVEX_LIST(FConfig, GetIterPhysicalNets, FPNet, pnets, it);
}
Result IVornConfig::GetIterElectricalNets(IteratorT<IVornElectricalNet>& it) const {
  HALVEX_LIST(FConfig, GetIterElectricalNets, FENet, enets, it);
}
Result IVornConfig::GetIterDiffPairs(IteratorT<IVornDiffPair>& it) const {
  HALVEX_LIST(FConfig, GetIterDiffPairs, FDiffPair, diffPairs, it);
}
Result IVornConfig::GetIterVornComps(IteratorT<IVornComp>& it) const {
  HALVEX_LIST(FConfig, GetIterVornComps, FComp, components, it);
}
Result IVornConfig::FindElectricalNet(IteratorT<IVornElectricalNet>& it, const String& name) const {
  return FindElectricalNet(it, std::string_view(name.str()));
}
// A lookup over an enumeration fails where the enumeration itself would.
Result IVornConfig::FindElectricalNet(IteratorT<IVornElectricalNet>& it, std::string_view name) const {
  const Flat* m = model_;
  const FConfig* r = m != nullptr && kind_ == static_cast<uint8_t>(Kind::Config) ? m->configs.At(index_) : nullptr;
  if (r == nullptr || (m->FailOf(r->h.fail) & (OpBit(Op::FindElectricalNet) | OpBit(Op::GetIterElectricalNets))) != 0 ||
      !m->refs.Holds(r->enets))
    return false;
  const uint8_t kind = static_cast<uint8_t>(Kind::ElectricalNet);
  const uint32_t* list = m->refs.p + r->enets.begin;
  const uint32_t pos = FindByName(*m, kind, list, r->enets.count, r->enetNames, name, kAll, false);
  Access::StartAt(it, m, kind, list, r->enets.count, pos, kAll, false, false);
  return true;
}

Result IVornDesign::GetIterLayers(IteratorT<IVornLayer>& it) const {
  HALVEX_LIST(FDesign, GetIterLayers, FLayer, layers, it);
}
Result IVornDesign::GetIterConstraintClasses(IteratorT<IVornConstraintClass>& it) const {
  HALVEX_REC(FDesign, GetIterConstraintClasses);
  return TreeList<FClass>(*m, r->classes, kNoIndex) && Start<FClass>(*m, it, r->classes);
}
Result IVornDesign::GetIterNoiseRules(IteratorT<IVornNoiseRule>& it) const {
  HALVEX_LIST(FDesign, GetIterNoiseRules, FNoiseRule, noiseRules, it);
}
Result IVornDesign::GetIterConstVars(IteratorT<IVornConstVar>& it) const {
  HALVEX_LIST(FDesign, GetIterConstVars, FConstVar, constVars, it);
}
Result IVornDesign::GetIterSchemes(IteratorT<IVornScheme>& it) const {
  HALVEX_LIST(FDesign, GetIterSchemes, FScheme, schemes, it);
}

Result IVornScheme::GetIterSchemaNetClassRules(IteratorT<IVornSchemaNetClassRule>& it) const {
  HALVEX_REC(FScheme, GetIterSchemaNetClassRules);
  return TreeList<FRule>(*m, r->rules, kNoIndex) && Start<FRule>(*m, it, r->rules);
}

Result IVornSchemaNetClassRule::GetIterSchemeNetClassRuleChild(IteratorT<IVornSchemaNetClassRule>& it) const {
  HALVEX_REC(FRule, GetIterSchemeNetClassRuleChild);
  return TreeList<FRule>(*m, r->children, index_) && Start<FRule>(*m, it, r->children);
}
Result IVornSchemaNetClassRule::GetIterLayerRules(IteratorT<IVornLayerRule>& it) const {
  HALVEX_LIST(FRule, GetIterLayerRules, FLayerRule, layerRules, it);
}

Result IVornLayerRule::GetLayerIndex(int& index) const { HALVEX_READ(FLayerRule, GetLayerIndex, layerIndex, index); }
Result IVornLayerRule::GetParentLayer(ContainerT<IVornLayer>& layer) const {
  HALVEX_FOLLOW(FLayerRule, GetParentLayer, FLayer, layer, layer);
}

Result IVornLayer::GetType(ELayerType& type) const { HALVEX_READ(FLayer, GetType, type, type); }
Result IVornLayer::GetLayerNumber(int& number) const { HALVEX_READ(FLayer, GetLayerNumber, number, number); }
Result IVornLayer::GetMetallicLayerNumber(int& number) const {
  HALVEX_READ(FLayer, GetMetallicLayerNumber, metallic, number);
}

Result IVornConstraintClass::GetHierarchicalName(String& name, char separator) const {
  HALVEX_REC(FClass, GetHierarchicalName);
  // The chain is bounded as the loaders bound it, whatever an image holds.
  std::vector<const FClass*> chain;
  for (const FClass* c = r; c != nullptr; c = m->classes.At(c->parent)) {
    if (chain.size() > kMaxNesting) return false;
    chain.push_back(c);
  }
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) text += separator;
    std::string_view part;
    m->Text((*it)->h.name, part);
    text += part;
  }
  name.str() = std::move(text);
  return true;
}
Result IVornConstraintClass::GetParentConstraintClass(ContainerT<IVornConstraintClass>& parent) const {
  HALVEX_FOLLOW(FClass, GetParentConstraintClass, FClass, parent, parent);
}
Result IVornConstraintClass::GetIterChildConstraintClasses(IteratorT<IVornConstraintClass>& it) const {
  HALVEX_REC(FClass, GetIterChildConstraintClasses);
  return TreeList<FClass>(*m, r->children, index_) && Start<FClass>(*m, it, r->children);
}

Result IVornConstVar::GetType(EConstVarType& type) const { HALVEX_READ(FConstVar, GetType, type, type); }
Result IVornConstVar::GetValue(String& value) const {
  HALVEX_REC(FConstVar, GetValue);
  std::string_view text;
  if (!m->Text(r->value, text)) return false;
  SetCText(value, text);
  return true;
}

Result IComp::GetLabel(String& label) const {
  HALVEX_REC(FLogicalComp, GetLabel);
  std::string_view text;
  if (!m->Text(r->label, text)) return false;
  SetCText(label, text);
  return true;
}
Result IComp::GetAttribute(const String& name, String& value, EAttributeType type) const {
  HALVEX_REC(FLogicalComp, GetAttribute);
  if (!m->attributes.Holds(r->attributes)) return false;
  for (uint32_t i = r->attributes.begin; i < r->attributes.begin + r->attributes.count; ++i) {
    const FAttribute& a = m->attributes.p[i];
    std::string_view n, v;
    if (a.type == type && m->Text(a.name, n) && n == name.str() && m->Text(a.value, v)) {
      SetCText(value, v);
      return true;
    }
  }
  return false;
}

Result IVornComp::GetIterLogicComp(IteratorT<IComp>& it) const {
  HALVEX_LIST(FComp, GetIterLogicComp, FLogicalComp, logical, it);
}
Result IVornComp::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  HALVEX_LIST(FComp, GetIterPins, FPin, pins, it, kinds.Bits(), true);
}
Result IVornComp::FindPin(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds, const String& name) const {
  HALVEX_REC(FComp, FindPin);
  if (Fails(*m, *r, Op::GetIterPins) || !m->refs.Holds(r->pins)) return false;
  const uint8_t kind = static_cast<uint8_t>(Kind::Pin);
  const uint32_t* list = m->refs.p + r->pins.begin;
  const uint32_t pos = FindByName(*m, kind, list, r->pins.count, r->pinNames, name.str(), kinds.Bits(), true, true);
  Access::StartAt(it, m, kind, list, r->pins.count, pos, kinds.Bits(), true, false);
  return true;
}

Result IVornPin::GetPin(ContainerT<IPin>& logical) const { HALVEX_FOLLOW(FPin, GetPin, FLogicalPin, logical, logical); }
Result IVornPin::GetVornType(EVornPinType& kind) const { HALVEX_READ(FPin, GetVornType, kind, kind); }
Result IVornPin::GetType(EPinType& type) const { HALVEX_READ(FPin, GetType, type, type); }
Result IVornPin::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  HALVEX_REC(FPin, GetIterPins);
  return TreeList<FPin>(*m, r->children, index_) && Start<FPin>(*m, it, r->children, kinds.Bits(), true);
}
Result IVornPin::GetParentPin(ContainerT<IVornPin>& parent) const {
  HALVEX_FOLLOW(FPin, GetParentPin, FPin, parent, parent);
}
Result IVornPin::GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const {
  HALVEX_FOLLOW(FPin, GetParentPhysicalNet, FPNet, pnet, net);
}
Result IVornPin::GetParentVornComp(ContainerT<IVornComp>& component) const {
  HALVEX_FOLLOW(FPin, GetParentVornComp, FComp, component, component);
}

Result IVornPhysicalNet::GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const {
  HALVEX_FOLLOW(FPNet, GetParentElectricalNet, FENet, enet, net);
}
Result IVornPhysicalNet::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  HALVEX_LIST(FPNet, GetIterPins, FPin, pins, it, kinds.Bits(), true);
}
Result IVornPhysicalNet::GetIterFromTos(IteratorT<IVornFromTo>& it) const {
  HALVEX_LIST(FPNet, GetIterFromTos, FFromTo, fromTos, it);
}
Result IVornPhysicalNet::GetType(EPhysicalNetType& type) const { HALVEX_READ(FPNet, GetType, type, type); }

Result IVornFromTo::GetPinFrom(ContainerT<IVornPin>& pin) const { HALVEX_FOLLOW(FFromTo, GetPinFrom, FPin, from, pin); }
Result IVornFromTo::GetPinTo(ContainerT<IVornPin>& pin) const { HALVEX_FOLLOW(FFromTo, GetPinTo, FPin, to, pin); }
Result IVornFromTo::GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const {
  HALVEX_FOLLOW(FFromTo, GetParentPhysicalNet, FPNet, pnet, net);
}

Result IVornElectricalNet::GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const {
  HALVEX_LIST(FENet, GetIterPhysicalNets, FPNet, pnets, it);
}
Result IVornElectricalNet::GetIterPinPairs(IteratorT<IVornPinPair>& it, BitContainerT<EPinPairType, 1> types) const {
  HALVEX_LIST(FENet, GetIterPinPairs, FPinPair, pinPairs, it, types.Bits(), true);
}
Result IVornElectricalNet::GetParentDiffPair(ContainerT<IVornDiffPair>& pair) const {
  HALVEX_FOLLOW(FENet, GetParentDiffPair, FDiffPair, diffPair, pair);
}
Result IVornElectricalNet::GetConstraintClass(ContainerT<IVornConstraintClass>& cls) const {
  HALVEX_FOLLOW(FENet, GetConstraintClass, FClass, cls, cls);
}

Result IVornPinPair::GetFirstPin(ContainerT<IVornPin>& pin) const { HALVEX_FOLLOW(FPinPair, GetFirstPin, FPin, first, pin); }
Result IVornPinPair::GetSecondPin(ContainerT<IVornPin>& pin) const {
  HALVEX_FOLLOW(FPinPair, GetSecondPin, FPin, second, pin);
}
Result IVornPinPair::GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const {
  HALVEX_FOLLOW(FPinPair, GetParentElectricalNet, FENet, enet, net);
}

Result IVornDiffPair::GetFirstElecNet(ContainerT<IVornElectricalNet>& net) const {
  HALVEX_FOLLOW(FDiffPair, GetFirstElecNet, FENet, first, net);
}
Result IVornDiffPair::GetSecondElecNet(ContainerT<IVornElectricalNet>& net) const {
  HALVEX_FOLLOW(FDiffPair, GetSecondElecNet, FENet, second, net);
}

}  // namespace Halvex
