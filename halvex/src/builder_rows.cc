// The builder's way in for rows: objects that come with their owner and
// their place in its list, in whatever order a database holds them.
#include "build_state.h"

namespace Halvex {

using detail::BuildState;
using detail::Kind;
using detail::kNoIndex;
using detail::Narrow;

namespace detail {

// The size is also the index the next object of that kind will get, which is how BeginConfig uses
// it to mark where a configuration starts.
uint32_t BuildState::SizeOf(Kind kind) const {
  switch (kind) {
    case Kind::Snapshot: return Narrow(a->snapshots.size());
    case Kind::Config: return Narrow(a->configs.size());
    case Kind::Design: return Narrow(a->designs.size());
    case Kind::Layer: return Narrow(a->layers.size());
    case Kind::ConstraintClass: return Narrow(a->classes.size());
    case Kind::Scheme: return Narrow(a->schemes.size());
    case Kind::Rule: return Narrow(a->rules.size());
    case Kind::LayerRule: return Narrow(a->layerRules.size());
    case Kind::NoiseRule: return Narrow(a->noiseRules.size());
    case Kind::ConstVar: return Narrow(a->constVars.size());
    case Kind::Component: return Narrow(a->comps.size());
    case Kind::LogicalComp: return Narrow(a->logicalComps.size());
    case Kind::LogicalPin: return Narrow(a->logicalPins.size());
    case Kind::Pin: return Narrow(a->pins.size());
    case Kind::PhysicalNet: return Narrow(a->pnets.size());
    case Kind::FromTo: return Narrow(a->fromTos.size());
    case Kind::ElectricalNet: return Narrow(a->enets.size());
    case Kind::PinPair: return Narrow(a->pinPairs.size());
    case Kind::DiffPair: return Narrow(a->diffPairs.size());
    case Kind::Constraint: return Narrow(a->cons.size());
  }
  return 0;
}

// Turns a row's reference into an array index. None becomes kNoIndex; an id is refused, since rows
// refer by the index returned when the target was added. The index must lie between the
// configuration's start and the present size: with a start of 40 and a size of 55, 40 to 54 pass.
// A target therefore has to be appended before it is referred to.
uint32_t BuildState::Handle(Kind kind, const Ref& ref) {
  ConfigState& c = Cfg("a row");
  if (ref.IsNone()) return kNoIndex;
  if (ref.IsId()) Fail("", "a row refers to another by id");
  const uint32_t h = ref.HandleValue();
  if (h < c.start[static_cast<size_t>(kind)] || h >= SizeOf(kind)) Fail("", "a row refers to no object of its configuration");
  return h;
}

// Stores a constraint and extends the object's range over the shared cons array. An object holds
// one start and one count, so its constraints must be appended in one run. If object A takes
// position 0 and object B position 1, a further constraint for A would land at 2, while A's range
// ends at 1, and it is refused.
void BuildState::AddConstraint(Kind kind, uint32_t index, std::string_view key, uint32_t at, uint64_t fail,
                               const ConstraintValue& v) {
  Range* r = ConsField(kind, index);
  if (r == nullptr) Fail("", "a constraint of no object that carries constraints");
  const uint32_t pos = Narrow(a->cons.size());
  if (r->count == 0)
    r->begin = pos;
  else if (r->begin + r->count != pos)
    Fail("", "the constraints of an object are not stored together");
  if (v.code > 6) Fail("", "value-type code must be 0 to 6, found " + std::to_string(v.code));
  a->Constraint(key, at, fail, v.code, v.intValue, v.doubleValue, v.text, v.ints, v.intCount, v.doubles, v.doubleCount,
                v.rendered, v.rendering);
  // Raised after the constraint is stored, so a failure in between does not leave the range
  // counting an entry that is not there.
  ++ConsField(kind, index)->count;
}

}  // namespace detail

namespace {

template <class V>
void Grow(V& v, uint64_t more) {
  // The first test keeps the sum in the second from overflowing. A number that would bring the
  // array up to kNoIndex is ignored, since indices have to stay below that marker; the array then
  // grows as objects arrive.
  if (more < kNoIndex && v.size() + more < kNoIndex) v.reserve(v.size() + static_cast<size_t>(more));
}

}  // namespace

// Reserves room for n further objects on top of those present. This is a hint: it adds no objects,
// and kinds without a case here are passed over.
void DesignBuilder::Expect(ObjectKind kind, uint64_t n) {
  detail::Guarded(*s_, [&] {
    detail::FlatStore& a = *s_->a;
    // The public kinds are cast straight to the internal ones, so the two enumerations have to
    // agree in their values.
    switch (static_cast<Kind>(kind)) {
      case Kind::Layer: Grow(a.layers, n); break;
      case Kind::ConstraintClass: Grow(a.classes, n); break;
      case Kind::Rule: Grow(a.rules, n); break;
      case Kind::LayerRule: Grow(a.layerRules, n); break;
      case Kind::Component: Grow(a.comps, n); break;
      case Kind::LogicalComp: Grow(a.logicalComps, n); break;
      case Kind::LogicalPin: Grow(a.logicalPins, n); break;
      case Kind::Pin: Grow(a.pins, n); break;
      case Kind::PhysicalNet: Grow(a.pnets, n); break;
      case Kind::FromTo: Grow(a.fromTos, n); break;
      case Kind::ElectricalNet: Grow(a.enets, n); break;
      case Kind::PinPair: Grow(a.pinPairs, n); break;
      case Kind::DiffPair: Grow(a.diffPairs, n); break;
      case Kind::Constraint: Grow(a.cons, n); break;
      default: break;
    }
  });
}

// Adds a layer at the place seq in the design's list, so rows may arrive in another order than the
// list's. Unlike Layer, it leaves the current object and layerByName alone: constraints come
// through ConstraintOf, and other rows use the returned index.
uint32_t DesignBuilder::LayerAt(int64_t seq, const ObjectHead& head, int32_t type, int32_t number, int32_t metallic) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a layer").index;
    const uint32_t i = Narrow(s.a->layers.size());
    s.a->layers.push_back(detail::FLayer{s.MakeHead(head), {}, type, number, metallic});
    s.AddLink(detail::LDesLayers, cfg, i, seq);
    return i;
  });
}

// Appends the class without a parent or a place. Class rows may come before their parents' rows,
// so all can be added first and then joined by ClassPlace; until then the class is in no list.
uint32_t DesignBuilder::ClassRow(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a constraint class");
    const uint32_t i = Narrow(s.a->classes.size());
    s.a->classes.push_back(detail::FClass{s.MakeHead(head), {}, kNoIndex, {}});
    return i;
  });
}

// Links a class below its parent, or below the design if the parent is none. With a child at index
// 3 and its parent at 5, it works once both rows exist. Every call adds a link, so a class is to
// be placed once.
void DesignBuilder::ClassPlace(uint32_t cls, const Ref& parent, int64_t seq) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t c = s.Own(Kind::ConstraintClass, cls), p = s.Handle(Kind::ConstraintClass, parent);
    s.a->classes[c].parent = p;
    if (p == kNoIndex)
      s.AddLink(detail::LDesClasses, s.cfg->index, c, seq);
    else
      s.AddLink(detail::LClassChildren, p, c, seq);
  });
}

uint32_t DesignBuilder::SchemeAt(int64_t seq, const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a scheme").index;
    const uint32_t i = Narrow(s.a->schemes.size());
    s.a->schemes.push_back(detail::FScheme{s.MakeHead(head), {}});
    s.AddLink(detail::LDesSchemes, cfg, i, seq);
    return i;
  });
}

// The first of two steps, as for classes: RulePlace supplies the scheme or the parent once the
// rows it needs are present.
uint32_t DesignBuilder::RuleRow(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a rule");
    const uint32_t i = Narrow(s.a->rules.size());
    s.a->rules.push_back(detail::FRule{s.MakeHead(head), {}, kNoIndex, {}, {}});
    return i;
  });
}

// The scheme has to be valid for child rules too, although it is used only for a rule without a
// parent; a child is linked to its parent rule alone.
void DesignBuilder::RulePlace(uint32_t rule, uint32_t scheme, const Ref& parent, int64_t seq) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t r = s.Own(Kind::Rule, rule), sc = s.Own(Kind::Scheme, scheme), p = s.Handle(Kind::Rule, parent);
    s.a->rules[r].parent = p;
    if (p == kNoIndex)
      s.AddLink(detail::LSchemeRules, sc, r, seq);
    else
      s.AddLink(detail::LRuleChildren, p, r, seq);
  });
}

uint32_t DesignBuilder::LayerRuleAt(uint32_t rule, int64_t seq, const ObjectHead& head, const Ref& layer,
                                    int32_t layerIndex) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    // Both indices are checked before anything is appended, so a row that refers wrongly leaves no
    // record behind. The layers have to be added before the rules that name them.
    const uint32_t r = s.Own(Kind::Rule, rule), l = s.Handle(Kind::Layer, layer);
    const uint32_t i = Narrow(s.a->layerRules.size());
    s.a->layerRules.push_back(detail::FLayerRule{s.MakeHead(head), {}, l, layerIndex});
    s.AddLink(detail::LRuleLayerRules, r, i, seq);
    return i;
  });
}

uint32_t DesignBuilder::NoiseRuleAt(int64_t seq, const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a noise rule").index;
    const uint32_t i = Narrow(s.a->noiseRules.size());
    s.a->noiseRules.push_back(detail::FNoiseRule{s.MakeHead(head), {}});
    s.AddLink(detail::LDesNoise, cfg, i, seq);
    return i;
  });
}

uint32_t DesignBuilder::ConstVarAt(int64_t seq, const ObjectHead& head, int32_t type, std::string_view value) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a constant variable").index;
    const uint32_t i = Narrow(s.a->constVars.size());
    const detail::Head h = s.MakeHead(head);
    s.a->constVars.push_back(detail::FConstVar{h, type, s.a->Text(value)});
    s.AddLink(detail::LDesVars, cfg, i, seq);
    return i;
  });
}

// The class has to be in place already. The differential pair stays unset until DiffPairAt fills
// it in.
uint32_t DesignBuilder::ENetAt(int64_t seq, const ObjectHead& head, const Ref& cls) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("an electrical net").index, c = s.Handle(Kind::ConstraintClass, cls);
    const uint32_t i = Narrow(s.a->enets.size());
    s.a->enets.push_back(detail::FENet{s.MakeHead(head), {}, c, kNoIndex, {}, {}});
    s.AddLink(detail::LCfgENets, cfg, i, seq);
    return i;
  });
}

// Joins two electrical nets that have been added before; either may be none.
uint32_t DesignBuilder::DiffPairAt(int64_t seq, const ObjectHead& head, const Ref& first, const Ref& second) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a differential pair").index;
    const uint32_t f = s.Handle(Kind::ElectricalNet, first), g = s.Handle(Kind::ElectricalNet, second);
    const uint32_t i = Narrow(s.a->diffPairs.size());
    s.a->diffPairs.push_back(detail::FDiffPair{s.MakeHead(head), {}, f, g});
    // The nets point back at their pair: a new pair at index 2 for nets 4 and 6 sets diffPair to 2
    // in both. A net that is none has no record to write to and is skipped.
    for (uint32_t e : {f, g})
      if (e != kNoIndex) s.a->enets[e].diffPair = i;
    s.AddLink(detail::LCfgDiffPairs, cfg, i, seq);
    return i;
  });
}

// Components have to be added before the logical components and pins that name them by the index
// returned here.
uint32_t DesignBuilder::ComponentAt(int64_t seq, const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a component").index;
    const uint32_t i = Narrow(s.a->comps.size());
    s.a->comps.push_back(detail::FComp{s.MakeHead(head), {}, {}, {}, {}});
    s.AddLink(detail::LCfgComps, cfg, i, seq);
    return i;
  });
}

// The attribute range is left empty here, and AttributeOf sets its start with the first attribute.
// Logical components can therefore all be added before their attributes.
uint32_t DesignBuilder::LogicalCompAt(uint32_t component, int64_t seq, const ObjectHead& head, bool hasLabel,
                                      std::string_view label) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t c = s.Own(Kind::Component, component);
    const uint32_t i = Narrow(s.a->logicalComps.size());
    detail::FLogicalComp l{s.MakeHead(head), detail::TextRef{}, detail::Range{}};
    if (hasLabel) l.label = s.a->Text(label);
    s.a->logicalComps.push_back(l);
    s.AddLink(detail::LCompLogical, c, i, seq);
    return i;
  });
}

// Names its logical component outright, but the attributes of one component still have to come in
// one run. After two attributes starting at 10 the array must hold 12; if another component's
// attribute has come in between it holds 13, and the call is refused.
void DesignBuilder::AttributeOf(uint32_t logicalComp, std::string_view name, int32_t type, std::string_view value) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    detail::FLogicalComp& l = s.a->logicalComps[s.Own(Kind::LogicalComp, logicalComp)];
    if (l.attributes.count == 0) l.attributes.begin = Narrow(s.a->attributes.size());
    if (l.attributes.begin + l.attributes.count != s.a->attributes.size())
      BuildState::Fail("", "the attributes of a logical component are not stored together");
    s.a->attributes.push_back(detail::FAttribute{s.a->Text(name), type, s.a->Text(value)});
    ++l.attributes.count;
  });
}

// Adds a record that belongs to no list; pins refer to it through PinAt. Several pins may name the
// same one, where Pin makes a new record for each.
uint32_t DesignBuilder::LogicalPinRow(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a logical pin");
    const uint32_t i = Narrow(s.a->logicalPins.size());
    s.a->logicalPins.push_back(detail::FLogicalPin{s.MakeHead(head)});
    return i;
  });
}

uint32_t DesignBuilder::PNetAt(int64_t seq, const ObjectHead& head, int32_t type, const Ref& enet) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a physical net").index, e = s.Handle(Kind::ElectricalNet, enet);
    const uint32_t i = Narrow(s.a->pnets.size());
    s.a->pnets.push_back(detail::FPNet{s.MakeHead(head), {}, type, e, {}, {}});
    s.AddLink(detail::LCfgPNets, cfg, i, seq);
    return i;
  });
}

// Adds a pin whose component, logical pin and physical net are each optional, but have to exist
// already if named. The parent is left unset, since it may be a pin that comes later; PinParent
// supplies it.
uint32_t DesignBuilder::PinAt(const Ref& component, int64_t seq, const ObjectHead& head, int32_t kind, int32_t type,
                              const Ref& logical, const Ref& pnet, int64_t pnetSeq) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t cfg = s.Cfg("a pin").index;
    const uint32_t c = s.Handle(Kind::Component, component), l = s.Handle(Kind::LogicalPin, logical),
                   n = s.Handle(Kind::PhysicalNet, pnet);
    const uint32_t i = Narrow(s.a->pins.size());
    s.a->pins.push_back(detail::FPin{s.MakeHead(head), {}, kind, type, l, kNoIndex, c, n, {}});
    // A pin stands in the list of its component or, without one, in the configuration's. It can be
    // in a net's list as well, which has an order of its own, hence the separate pnetSeq.
    if (c == kNoIndex)
      s.AddLink(detail::LCfgPins, cfg, i, seq);
    else
      s.AddLink(detail::LCompPins, c, i, seq);
    if (n != kNoIndex) s.AddLink(detail::LPNetPins, n, i, pnetSeq);
    return i;
  });
}

// For data that holds the membership of nets apart from the pins. The record has room for one net,
// so a pin that already has one is refused, even if it is the same net again.
void DesignBuilder::PNetPinAt(uint32_t pnet, uint32_t pin, int64_t seq) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t n = s.Own(Kind::PhysicalNet, pnet), p = s.Own(Kind::Pin, pin);
    if (s.a->pins[p].pnet != kNoIndex) BuildState::Fail("", "a pin put in a second physical net");
    s.a->pins[p].pnet = n;
    s.AddLink(detail::LPNetPins, n, p, seq);
  });
}

// Separate from PinAt so that it can run once both pins are present, whatever their order. None
// clears the parent.
void DesignBuilder::PinParent(uint32_t pin, const Ref& parent) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.a->pins[s.Own(Kind::Pin, pin)].parent = s.Handle(Kind::Pin, parent);
  });
}

// The net and any pins named have to be present, so from-tos come after both. The position is
// separate from that of the net's pins, which form another list.
uint32_t DesignBuilder::FromToAt(uint32_t pnet, int64_t seq, const ObjectHead& head, const Ref& from, const Ref& to) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t n = s.Own(Kind::PhysicalNet, pnet), f = s.Handle(Kind::Pin, from), t = s.Handle(Kind::Pin, to);
    const uint32_t i = Narrow(s.a->fromTos.size());
    s.a->fromTos.push_back(detail::FFromTo{s.MakeHead(head), {}, f, t, n});
    s.AddLink(detail::LPNetFromTos, n, i, seq);
    return i;
  });
}

// Like FromToAt, but owned by an electrical net. first and second are pins, and either may be
// none.
uint32_t DesignBuilder::PinPairAt(uint32_t enet, int64_t seq, const ObjectHead& head, int32_t type, const Ref& first,
                                  const Ref& second) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const uint32_t e = s.Own(Kind::ElectricalNet, enet), f = s.Handle(Kind::Pin, first), g = s.Handle(Kind::Pin, second);
    const uint32_t i = Narrow(s.a->pinPairs.size());
    s.a->pinPairs.push_back(detail::FPinPair{s.MakeHead(head), {}, type, f, g, e});
    s.AddLink(detail::LENetPinPairs, e, i, seq);
    return i;
  });
}

// Names the object directly and ignores the current one. Since AddConstraint wants each object's
// constraints in one run, rows have to arrive grouped by object.
void DesignBuilder::ConstraintOf(ObjectKind kind, uint32_t object, std::string_view key, uint32_t index, uint64_t fail,
                                 const ConstraintValue& value) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const Kind k = static_cast<Kind>(kind);
    const uint32_t o = k == Kind::Design ? s.Own(Kind::Design, object) : s.Own(k, object);
    s.AddConstraint(k, o, key, index, fail, value);
  });
}

// What was appended stays in the arrays, unreferenced: only the ranges go.
void DesignBuilder::ForgetConstraints() {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    const detail::ConfigState& c = s.Cfg("forgetting constraints");
    // Goes through the kinds from the design up to, but not including, the constraints themselves,
    // and from this configuration's first object of each kind, so earlier configurations keep
    // theirs. Kinds without a constraint range give null and are passed over.
    for (int k = static_cast<int>(Kind::Design); k < static_cast<int>(Kind::Constraint); ++k) {
      const Kind kind = static_cast<Kind>(k);
      for (uint32_t i = c.start[k]; i < s.SizeOf(kind); ++i)
        if (detail::Range* r = s.ConsField(kind, i)) *r = detail::Range{};
    }
  });
}

}  // namespace Halvex
