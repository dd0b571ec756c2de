// The database objects' operations: each is a lookup on the record its handle
// stands on. An empty handle, or an operation named in the record's fail
// list, gives a false Result and leaves the out-parameters alone.
#include <algorithm>
#include <functional>
#include <string_view>

#include "constraint_value.h"
#include "halvex/halvex.h"
#include "model.h"

namespace Halvex {
namespace detail {

const ObjectRec* const* Settle(const ObjectRec* const* cur, const ObjectRec* const* end, uint64_t mask,
                               bool filtered) {
  if (!filtered) return cur;
  for (; cur != end; ++cur) {
    const int32_t key = (*cur)->filterKey;
    if (key >= 0 && key < 64 && (mask >> key & 1U) != 0) break;
  }
  return cur;
}

namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// A name the database gives: the same test GetName makes.
bool Named(const ObjectRec* rec) { return rec->hasName && !rec->Fails(Op::GetName); }

bool Passes(const ObjectRec* rec, uint64_t mask, bool filtered) {
  if (!filtered) return true;
  const int32_t key = rec->filterKey;
  return key >= 0 && key < 64 && (mask >> key & 1U) != 0;
}

size_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

void NameIndex::Build(const RecList& list) {
  slots_.clear();
  next_.clear();
  invalid_.clear();
  if (list.empty() || list.size() >= UINT32_MAX) return;
  for (size_t pos = 0; pos < list.size(); ++pos)
    if (list[pos]->Fails(Op::IsValid)) invalid_.push_back(static_cast<uint32_t>(pos));
  size_t size = 8;
  while (size < list.size() * 2) size <<= 1;  // at most half full: short probes
  slots_.assign(size, 0);
  next_.assign(list.size(), 0);
  // From the back, so that each name's chain comes out in list order.
  for (size_t pos = list.size(); pos-- > 0;) {
    const ObjectRec* rec = list[pos];
    if (!Named(rec)) continue;
    for (size_t s = HashOf(rec->name) & (size - 1);; s = (s + 1) & (size - 1)) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<uint32_t>(pos + 1);
        break;
      }
      if (list[slots_[s] - 1]->name == rec->name) {
        next_[pos] = slots_[s];
        slots_[s] = static_cast<uint32_t>(pos + 1);
        break;
      }
    }
  }
}

size_t NameIndex::Find(const RecList& list, std::string_view name, uint64_t mask, bool filtered,
                       bool stopAtInvalid) const {
  if (!Built() || next_.size() != list.size()) {
    for (size_t pos = 0; pos < list.size(); ++pos) {
      if (!Passes(list[pos], mask, filtered)) continue;
      if (stopAtInvalid && list[pos]->Fails(Op::IsValid)) break;
      if (Named(list[pos]) && list[pos]->name == name) return pos;
    }
    return list.size();
  }
  size_t found = list.size();
  const size_t size = slots_.size();
  for (size_t s = HashOf(name) & (size - 1); slots_[s] != 0; s = (s + 1) & (size - 1)) {
    if (list[slots_[s] - 1]->name != name) continue;
    for (uint32_t p = slots_[s]; p != 0; p = next_[p - 1])
      if (Passes(list[p - 1], mask, filtered)) {
        found = p - 1;
        break;
      }
    break;
  }
  if (stopAtInvalid)
    for (uint32_t pos : invalid_) {
      if (pos > found) break;  // the found element itself may be the invalid one
      if (Passes(list[pos], mask, filtered)) return list.size();
    }
  return found;
}

void IndexNames(Model& model) {
  for (auto& snapshot : model.snapshots) {
    for (auto& config : snapshot->configs) {
      config->enetNames.Build(config->enets);
      for (CompRec& comp : config->compStore)
        if (comp.pins.size() >= kIndexedListMin) comp.pinNames.Build(comp.pins);
    }
  }
}

namespace {

bool Ok(const ObjectRec* rec, Op op) {
  if (rec == nullptr) return false;
  return RecKind(rec) == Kind::Constraint ? !AsConstraint(rec)->Fails(op) : !rec->Fails(op);
}

template <class R>
const R& As(const ObjectRec* rec) {
  return *static_cast<const R*>(rec);
}
template <>
const ConstraintRec& As<ConstraintRec>(const ObjectRec* rec) {
  return *AsConstraint(rec);
}

template <class T>
Result Fill(ContainerT<T>& out, const ObjectRec* target) {
  if (target == nullptr) return false;
  Access::Bind(out, target);
  return true;
}
template <class T>
Result Fill(ContainerT<T>& out, const ConstraintRec* target) {
  return Fill(out, target != nullptr ? AsHandle(target) : nullptr);
}

// A related object reached through a record member.
template <class R, class T, class P>
Result Follow(const ObjectRec* rec, Op op, ContainerT<T>& out, P R::*member) {
  if (!Ok(rec, op)) return false;
  return Fill(out, As<R>(rec).*member);
}

// An enumeration over a record's list, optionally filtered by filter key.
template <class R, class T>
Result List(const ObjectRec* rec, Op op, IteratorT<T>& it, RecList R::*member, uint64_t mask = kAll,
            bool filtered = false) {
  if (!Ok(rec, op)) return false;
  Access::Start(it, As<R>(rec).*member, mask, filtered);
  return true;
}

// A number stored on the record.
template <class R, class Out, class P>
Result Read(const ObjectRec* rec, Op op, Out& out, P R::*member) {
  if (!Ok(rec, op)) return false;
  out = static_cast<Out>(As<R>(rec).*member);
  return true;
}

}  // namespace
}  // namespace detail

using namespace detail;

Result IObject::IsValid() const { return Ok(rec_, Op::IsValid); }

Result IObject::GetIndex(Index& index) const {
  if (!Ok(rec_, Op::GetIndex)) return false;
  index.First = static_cast<uint32_t>(RecKind(rec_));
  index.Second = RecKind(rec_) == Kind::Constraint ? AsConstraint(rec_)->index : rec_->index;
  return true;
}

Result IObject::GetName(String& name) const {
  if (!Ok(rec_, Op::GetName)) return false;
  if (RecKind(rec_) == Kind::Constraint) {
    name = AsConstraint(rec_)->KeyText();
    return true;
  }
  if (!rec_->hasName) return false;
  name = rec_->name.c_str();
  return true;
}

Result IObjectVorn::GetConstraint(ContainerT<IVornConstraint>& constraint, const char* key) const {
  if (!Ok(rec_, Op::GetConstraint) || key == nullptr || RecKind(rec_) == Kind::Constraint) return false;
  return Fill(constraint, rec_->FindConstraint(key));
}

Result IObjectVorn::GetConstraint(ContainerT<IVornConstraint>& constraint, const String& key) const {
  return GetConstraint(constraint, static_cast<const char*>(key));
}

Result IVornConstraint::GetValue(ConstraintData& data) const {
  if (!Ok(rec_, Op::GetValue)) return false;
  FillValue(As<ConstraintRec>(rec_), data);
  return true;
}

Result IVornConstraint::GetValueByString(String& text, EConstraintType& type) const {
  if (!Ok(rec_, Op::GetValueByString)) return false;
  const auto& rec = As<ConstraintRec>(rec_);
  text.str() = RenderValue(rec);
  type = static_cast<EConstraintType>(rec.code);
  return true;
}

Result ISnapshot::GetVornConfig(ContainerT<IVornConfig>& config, const String& name) const {
  if (!Ok(rec_, Op::GetVornConfig)) return false;
  for (const auto& c : As<SnapshotRec>(rec_).configs)
    if (c->hasName && c->name == name.str()) return Fill(config, c.get());
  return false;
}

Result ISnapshot::GetListTopLevelBlocks(ListT<BlockInfo>& blocks) const {
  if (!Ok(rec_, Op::GetListTopLevelBlocks)) return false;
  blocks.Clear();
  for (const std::string& b : As<SnapshotRec>(rec_).blocks) blocks.Add(BlockInfo{String(b)});
  return true;
}

Result ISnapshot::GetListConfigs(ListT<ConfigInfo>& configs) const {
  if (!Ok(rec_, Op::GetListConfigs)) return false;
  configs.Clear();
  for (const auto& c : As<SnapshotRec>(rec_).configs) configs.Add(ConfigInfo{String(c->name)});
  return true;
}

Result IVornConfig::GetVornDesign(ContainerT<IVornDesign>& design) const {
  if (!Ok(rec_, Op::GetVornDesign)) return false;
  return Fill(design, &As<ConfigRec>(rec_).design);
}
Result IVornConfig::GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const {
  return List(rec_, Op::GetIterPhysicalNets, it, &ConfigRec::pnets);
}
Result IVornConfig::GetIterElectricalNets(IteratorT<IVornElectricalNet>& it) const {
  return List(rec_, Op::GetIterElectricalNets, it, &ConfigRec::enets);
}
Result IVornConfig::GetIterDiffPairs(IteratorT<IVornDiffPair>& it) const {
  return List(rec_, Op::GetIterDiffPairs, it, &ConfigRec::diffPairs);
}
Result IVornConfig::GetIterVornComps(IteratorT<IVornComp>& it) const {
  return List(rec_, Op::GetIterVornComps, it, &ConfigRec::components);
}
// A lookup over an enumeration fails where the enumeration itself would.
Result IVornConfig::FindElectricalNet(IteratorT<IVornElectricalNet>& it, const String& name) const {
  if (!Ok(rec_, Op::FindElectricalNet) || rec_->Fails(Op::GetIterElectricalNets)) return false;
  const auto& cfg = As<ConfigRec>(rec_);
  Access::StartAt(it, cfg.enets, cfg.enetNames.Find(cfg.enets, name.str(), kAll, false), kAll, false);
  return true;
}

Result IVornDesign::GetIterLayers(IteratorT<IVornLayer>& it) const {
  return List(rec_, Op::GetIterLayers, it, &DesignRec::layers);
}
Result IVornDesign::GetIterConstraintClasses(IteratorT<IVornConstraintClass>& it) const {
  return List(rec_, Op::GetIterConstraintClasses, it, &DesignRec::classes);
}
Result IVornDesign::GetIterNoiseRules(IteratorT<IVornNoiseRule>& it) const {
  return List(rec_, Op::GetIterNoiseRules, it, &DesignRec::noiseRules);
}
Result IVornDesign::GetIterConstVars(IteratorT<IVornConstVar>& it) const {
  return List(rec_, Op::GetIterConstVars, it, &DesignRec::constVars);
}
Result IVornDesign::GetIterSchemes(IteratorT<IVornScheme>& it) const {
  return List(rec_, Op::GetIterSchemes, it, &DesignRec::schemes);
}

Result IVornScheme::GetIterSchemaNetClassRules(IteratorT<IVornSchemaNetClassRule>& it) const {
  return List(rec_, Op::GetIterSchemaNetClassRules, it, &SchemeRec::rules);
}

Result IVornSchemaNetClassRule::GetIterSchemeNetClassRuleChild(IteratorT<IVornSchemaNetClassRule>& it) const {
  return List(rec_, Op::GetIterSchemeNetClassRuleChild, it, &RuleRec::children);
}
Result IVornSchemaNetClassRule::GetIterLayerRules(IteratorT<IVornLayerRule>& it) const {
  return List(rec_, Op::GetIterLayerRules, it, &RuleRec::layerRules);
}

Result IVornLayerRule::GetLayerIndex(int& index) const {
  return Read(rec_, Op::GetLayerIndex, index, &LayerRuleRec::layerIndex);
}
Result IVornLayerRule::GetParentLayer(ContainerT<IVornLayer>& layer) const {
  return Follow(rec_, Op::GetParentLayer, layer, &LayerRuleRec::layer);
}

Result IVornLayer::GetType(ELayerType& type) const { return Read(rec_, Op::GetType, type, &LayerRec::type); }
Result IVornLayer::GetLayerNumber(int& number) const {
  return Read(rec_, Op::GetLayerNumber, number, &LayerRec::number);
}
Result IVornLayer::GetMetallicLayerNumber(int& number) const {
  return Read(rec_, Op::GetMetallicLayerNumber, number, &LayerRec::metallic);
}

Result IVornConstraintClass::GetHierarchicalName(String& name, char separator) const {
  if (!Ok(rec_, Op::GetHierarchicalName)) return false;
  std::vector<const ClassRec*> chain;
  for (auto c = &As<ClassRec>(rec_); c != nullptr; c = c->parent) chain.push_back(c);
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) text += separator;
    text += (*it)->name;
  }
  name.str() = std::move(text);
  return true;
}
Result IVornConstraintClass::GetParentConstraintClass(ContainerT<IVornConstraintClass>& parent) const {
  return Follow(rec_, Op::GetParentConstraintClass, parent, &ClassRec::parent);
}
Result IVornConstraintClass::GetIterChildConstraintClasses(IteratorT<IVornConstraintClass>& it) const {
  return List(rec_, Op::GetIterChildConstraintClasses, it, &ClassRec::children);
}

Result IVornConstVar::GetType(EConstVarType& type) const {
  return Read(rec_, Op::GetType, type, &ConstVarRec::type);
}
Result IVornConstVar::GetValue(String& value) const {
  if (!Ok(rec_, Op::GetValue)) return false;
  value = As<ConstVarRec>(rec_).value.c_str();
  return true;
}

Result IComp::GetLabel(String& label) const {
  if (!Ok(rec_, Op::GetLabel) || !As<LogicalCompRec>(rec_).hasLabel) return false;
  label = As<LogicalCompRec>(rec_).label.c_str();
  return true;
}
Result IComp::GetAttribute(const String& name, String& value, EAttributeType type) const {
  if (!Ok(rec_, Op::GetAttribute)) return false;
  for (const AttributeRec& a : As<LogicalCompRec>(rec_).attributes) {
    if (a.type == type && a.name == name.str()) {
      value = a.value.c_str();
      return true;
    }
  }
  return false;
}

Result IVornComp::GetIterLogicComp(IteratorT<IComp>& it) const {
  return List(rec_, Op::GetIterLogicComp, it, &CompRec::logical);
}
Result IVornComp::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  return List(rec_, Op::GetIterPins, it, &CompRec::pins, kinds.Bits(), true);
}
Result IVornComp::FindPin(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds, const String& name) const {
  if (!Ok(rec_, Op::FindPin) || rec_->Fails(Op::GetIterPins)) return false;
  const auto& comp = As<CompRec>(rec_);
  Access::StartAt(it, comp.pins, comp.pinNames.Find(comp.pins, name.str(), kinds.Bits(), true, true), kinds.Bits(), true);
  return true;
}

Result IVornPin::GetPin(ContainerT<IPin>& logical) const {
  return Follow(rec_, Op::GetPin, logical, &PinRec::logical);
}
Result IVornPin::GetVornType(EVornPinType& kind) const {
  return Read(rec_, Op::GetVornType, kind, &PinRec::filterKey);
}
Result IVornPin::GetType(EPinType& type) const { return Read(rec_, Op::GetType, type, &PinRec::type); }
Result IVornPin::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  return List(rec_, Op::GetIterPins, it, &PinRec::children, kinds.Bits(), true);
}
Result IVornPin::GetParentPin(ContainerT<IVornPin>& parent) const {
  return Follow(rec_, Op::GetParentPin, parent, &PinRec::parent);
}
Result IVornPin::GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const {
  return Follow(rec_, Op::GetParentPhysicalNet, net, &PinRec::pnet);
}
Result IVornPin::GetParentVornComp(ContainerT<IVornComp>& component) const {
  return Follow(rec_, Op::GetParentVornComp, component, &PinRec::component);
}

Result IVornPhysicalNet::GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const {
  return Follow(rec_, Op::GetParentElectricalNet, net, &PNetRec::enet);
}
Result IVornPhysicalNet::GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const {
  return List(rec_, Op::GetIterPins, it, &PNetRec::pins, kinds.Bits(), true);
}
Result IVornPhysicalNet::GetIterFromTos(IteratorT<IVornFromTo>& it) const {
  return List(rec_, Op::GetIterFromTos, it, &PNetRec::fromTos);
}
Result IVornPhysicalNet::GetType(EPhysicalNetType& type) const {
  return Read(rec_, Op::GetType, type, &PNetRec::type);
}

Result IVornFromTo::GetPinFrom(ContainerT<IVornPin>& pin) const {
  return Follow(rec_, Op::GetPinFrom, pin, &FromToRec::from);
}
Result IVornFromTo::GetPinTo(ContainerT<IVornPin>& pin) const {
  return Follow(rec_, Op::GetPinTo, pin, &FromToRec::to);
}
Result IVornFromTo::GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const {
  return Follow(rec_, Op::GetParentPhysicalNet, net, &FromToRec::pnet);
}

Result IVornElectricalNet::GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const {
  return List(rec_, Op::GetIterPhysicalNets, it, &ENetRec::pnets);
}
Result IVornElectricalNet::GetIterPinPairs(IteratorT<IVornPinPair>& it, BitContainerT<EPinPairType, 1> types) const {
  return List(rec_, Op::GetIterPinPairs, it, &ENetRec::pinPairs, types.Bits(), true);
}
Result IVornElectricalNet::GetParentDiffPair(ContainerT<IVornDiffPair>& pair) const {
  return Follow(rec_, Op::GetParentDiffPair, pair, &ENetRec::diffPair);
}
Result IVornElectricalNet::GetConstraintClass(ContainerT<IVornConstraintClass>& cls) const {
  return Follow(rec_, Op::GetConstraintClass, cls, &ENetRec::cls);
}

Result IVornPinPair::GetFirstPin(ContainerT<IVornPin>& pin) const {
  return Follow(rec_, Op::GetFirstPin, pin, &PinPairRec::first);
}
Result IVornPinPair::GetSecondPin(ContainerT<IVornPin>& pin) const {
  return Follow(rec_, Op::GetSecondPin, pin, &PinPairRec::second);
}
Result IVornPinPair::GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const {
  return Follow(rec_, Op::GetParentElectricalNet, net, &PinPairRec::enet);
}

Result IVornDiffPair::GetFirstElecNet(ContainerT<IVornElectricalNet>& net) const {
  return Follow(rec_, Op::GetFirstElecNet, net, &DiffPairRec::first);
}
Result IVornDiffPair::GetSecondElecNet(ContainerT<IVornElectricalNet>& net) const {
  return Follow(rec_, Op::GetSecondElecNet, net, &DiffPairRec::second);
}

}  // namespace Halvex
