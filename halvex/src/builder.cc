// The design builder: objects appended to the flat model's arrays as they
// come, references resolved by id as soon as their target is known.
#include "halvex/builder.h"

#include <utility>

#include "build_state.h"
#include "loader.h"
#include "message_text.h"

namespace Halvex {

using detail::BuildState;
using detail::ConfigState;
using detail::Kind;
using detail::kNoIndex;
using detail::Narrow;
using detail::OpenObject;
using detail::Wait;

// The base class is initialised before the members, so the message is put together from path and
// reason before either is moved away. A path "snapshots[0]" with reason "x" reads "snapshots[0]:
// x"; an empty path leaves the bare reason, with no colon in front.
BuildError::BuildError(std::string path, std::string reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

// Writes bit only when the name is known. On false the caller's value is left as it was, so the
// result has to be checked before bit is used.
bool FailBit(std::string_view operation, uint64_t& bit) {
  detail::Op op;
  if (!detail::OpFromName(operation, op)) return false;
  bit = detail::OpBit(op);
  return true;
}

DesignModel::DesignModel() = default;
// Defaulted here, where detail::Flat is a complete type, as deleting it through the unique_ptr
// requires.
DesignModel::~DesignModel() = default;
DesignModel::DesignModel(DesignModel&&) noexcept = default;
DesignModel& DesignModel::operator=(DesignModel&&) noexcept = default;
DesignModel::DesignModel(std::unique_ptr<detail::Flat> flat) : flat_(std::move(flat)) {}
// Hands the arrays to the caller and leaves flat_ null. The model can still be asked for its
// counts afterwards, and answers 0.
std::unique_ptr<detail::Flat> DesignModel::Release() { return std::move(flat_); }
// flat_ is null in a default-constructed, moved-from or released model, so this count and the ones
// below test it first and report 0.
uint64_t DesignModel::Components() const { return flat_ ? flat_->comps.n : 0; }
uint64_t DesignModel::Pins() const { return flat_ ? flat_->pins.n : 0; }
uint64_t DesignModel::ElectricalNets() const { return flat_ ? flat_->enets.n : 0; }
uint64_t DesignModel::Classes() const { return flat_ ? flat_->classes.n : 0; }
uint64_t DesignModel::Layers() const { return flat_ ? flat_->layers.n : 0; }
uint64_t DesignModel::DiffPairs() const { return flat_ ? flat_->diffPairs.n : 0; }

namespace {

using detail::Quoted;

// Builds the path used in error messages; i is the zero-based position in the owner's list.
// ItemPath("snapshots[0]", "configs", 2) gives "snapshots[0].configs[2]".
std::string ItemPath(const std::string& path, const char* member, uint32_t i) {
  return path + "." + member + "[" + std::to_string(i) + "]";
}

}  // namespace

DesignBuilder::DesignBuilder() : s_(std::make_unique<BuildState>()) {}
DesignBuilder::~DesignBuilder() = default;

// The mask is kept in the build state until Finish copies it to the model, so a second call
// replaces the first and a call has to come before Finish.
void DesignBuilder::TopFail(uint64_t mask) {
  detail::Guarded(*s_, [&] { s_->topFail = mask; });
}

// Opens a snapshot and returns its position in the snapshots array. Snapshots do not nest: one has
// to be ended before the next begins. Block names left from before are cleared, so the new list
// starts empty.
uint32_t DesignBuilder::BeginSnapshot() {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (s.inSnapshot) BuildState::Fail("", "a snapshot begun inside another");
    s.inSnapshot = true;
    s.snapshot = Narrow(s.a->snapshots.size());
    s.snapshotPath = "snapshots[" + std::to_string(s.snapshot) + "]";
    s.snapshotHeadGiven = false;
    s.blocks.clear();
    detail::FSnapshot& r = s.a->snapshots.emplace_back();
    // A one-based number that stands until SnapshotHead replaces the whole head; snapshot 0 gets
    // 1.
    r.h.index = s.snapshot + 1;
    // The range starts at the present end of the configs array, and BeginConfig raises its count.
    // One range is enough because configurations are appended only inside the open snapshot, which
    // keeps them side by side.
    r.configs = detail::Range{Narrow(s.a->configs.size()), 0};
    return s.snapshot;
  });
}

// Replaces the provisional head from BeginSnapshot. It is accepted once per snapshot;
// snapshotHeadGiven is reset when the next one begins.
void DesignBuilder::SnapshotHead(const ObjectHead& head) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (!s.inSnapshot || s.snapshotHeadGiven) BuildState::Fail(s.snapshotPath, "a snapshot head outside its snapshot, or twice");
    s.snapshotHeadGiven = true;
    s.a->snapshots[s.snapshot].h = s.MakeHead(head);
  });
}

// The names are gathered as strings of their own and go into the texts array together when the
// snapshot ends.
void DesignBuilder::Block(std::string_view name) {
  detail::Guarded(*s_, [&] {
    if (!s_->inSnapshot) BuildState::Fail("", "a block outside a snapshot");
    s_->blocks.emplace_back(name);
  });
}

// Stores the gathered block names and closes the snapshot. An open configuration has to be ended
// first, because its state belongs to this snapshot.
void DesignBuilder::EndSnapshot() {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (!s.inSnapshot || s.cfg) BuildState::Fail(s.snapshotPath, "a snapshot ended that is not open");
    // The start is taken before the names are appended and the count from the growth afterwards.
    // With 5 texts present and 3 blocks, the range begins at 5 and counts 3; with no blocks it
    // counts 0.
    detail::Range blocks{Narrow(s.a->texts.size()), 0};
    for (const std::string& b : s.blocks) s.a->texts.push_back(s.a->Text(b));
    blocks.count = Narrow(s.a->texts.size() - blocks.begin);
    s.a->snapshots[s.snapshot].blocks = blocks;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::string>().swap(s.blocks);
    s.inSnapshot = false;
  });
}

// Starts a fresh ConfigState, which holds the id tables, the name tables and the list counters, so
// ids are looked up within one configuration. The returned index serves for the configuration and
// its design record alike.
uint32_t DesignBuilder::BeginConfig() {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (!s.inSnapshot || s.cfg) BuildState::Fail(s.snapshotPath, "a configuration outside a snapshot, or inside another");
    auto cfg = std::make_unique<ConfigState>();
    detail::FSnapshot& snap = s.a->snapshots[s.snapshot];
    cfg->index = Narrow(s.a->configs.size());
    // The path takes the count before it is raised and is zero-based, while the provisional number
    // below is one-based: the third configuration is "configs[2]" with index 3.
    cfg->path = s.snapshotPath + ".configs[" + std::to_string(snap.configs.count) + "]";
    // Records the size of each array before anything of this configuration is appended. Handle
    // uses these sizes to refuse objects of earlier configurations: with 40 pins present now, pin
    // 39 is foreign and pin 40 will be the first of its own. The loop has to stay above the two
    // appends below, or the new configuration and its design would count as foreign.
    for (int k = 0; k <= static_cast<int>(Kind::Constraint); ++k) cfg->start[k] = s.SizeOf(static_cast<Kind>(k));
    detail::FConfig& c = s.a->configs.emplace_back();
    c.h.index = snap.configs.count + 1;
    ++snap.configs.count;
    // The design record of a configuration stands at the configuration's own position.
    detail::FDesign& d = s.a->designs.emplace_back();
    // The record exists even if Design is never called; it then keeps this provisional number.
    d.h.index = 1;
    s.cfg = std::move(cfg);
    s.curKind = Kind::Snapshot;
    return s.cfg->index;
  });
}

// Replaces the provisional head from BeginConfig, once per configuration.
void DesignBuilder::ConfigHead(const ObjectHead& head) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a configuration head");
    if (c.headGiven) BuildState::Fail(c.path, "a configuration head given twice");
    c.headGiven = true;
    s.a->configs[c.index].h = s.MakeHead(head);
  });
}

// Closes the configuration once each object begun in it has been ended. References still waiting
// for their target are settled here, so a reference may come before the object it names, as long
// as both are in the same configuration.
void DesignBuilder::EndConfig() {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("the end of a configuration");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "still open at the end of its configuration");
    // Both steps run while cfg still exists, since the id tables and the list of pins with parents
    // live in it. The reset then drops them, and clearing curKind keeps a later constraint off the
    // last object.
    s.ResolvePending();
    s.CheckPinParents();
    s.cfg.reset();
    s.curKind = Kind::Snapshot;
  });
}

// Appends nothing: it fills in the record BeginConfig made and makes the design the current
// object, so that Constraint calls that follow go to it. A second design in one configuration is
// refused.
uint32_t DesignBuilder::Design(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a design");
    if (c.designGiven) BuildState::Fail(s.DesignPath(), "a configuration has one design");
    c.designGiven = true;
    s.a->designs[c.index].h = s.MakeHead(head);
    s.curKind = Kind::Design;
    s.curIndex = c.index;
    return c.index;
  });
}

// Appends a layer, links it to the design at the next position and makes it current for the
// constraints that follow. A layer without a name gets no entry in layerByName.
uint32_t DesignBuilder::Layer(const ObjectHead& head, int32_t type, int32_t number, int32_t metallic) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a layer");
    const uint32_t i = Narrow(s.a->layers.size());
    s.a->layers.push_back(detail::FLayer{s.MakeHead(head), {}, type, number, metallic});
    if (head.hasName) c.layerByName.emplace(std::string(head.name), i);
    s.AddLink(detail::LDesLayers, c.index, i, c.layers++);
    s.curKind = Kind::Layer;
    s.curIndex = i;
    return i;
  });
}

// Opens a class below the innermost open class, or directly below the design if there is none. It
// stays on the stack of open objects until EndClass, so a child is given between its parent's
// begin and end.
uint32_t DesignBuilder::BeginClass(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a constraint class");
    OpenObject* parent = s.Top(Kind::ConstraintClass);
    size_t depth = 0;
    // Counts the classes already open, so an outermost class has depth 0 and one at depth
    // kMaxNesting still passes. With a limit of 2, depths 0, 1 and 2 are accepted and a fourth
    // level is refused, before anything is appended.
    for (const OpenObject& o : s.open) depth += o.kind == Kind::ConstraintClass ? 1 : 0;
    const std::string path = parent != nullptr ? ItemPath(parent->path, "children", parent->count[0])
                                               : ItemPath(s.DesignPath(), "constraint_classes", c.classes);
    if (depth > detail::kMaxNesting)
      BuildState::Fail(path, "constraint classes nested deeper than " + std::to_string(detail::kMaxNesting) + " levels");
    const uint32_t i = Narrow(s.a->classes.size());
    // The parent is kept in the record as well as in the link, so the tree can be followed upwards
    // too. kNoIndex marks a class directly below the design.
    const uint32_t up = parent != nullptr ? parent->index : kNoIndex;
    s.a->classes.push_back(detail::FClass{s.MakeHead(head), {}, up, {}});
    if (parent != nullptr)
      s.AddLink(detail::LClassChildren, parent->index, i, parent->count[0]++);
    else
      s.AddLink(detail::LDesClasses, c.index, i, c.classes++);
    // The key joins the parent with the name, so classes of the same name under different parents
    // stay apart. Outermost classes are entered under kNoIndex.
    if (head.hasName) c.classByName.emplace(std::make_pair(up, std::string(head.name)), i);
    // parent points into this same stack, so its uses, including the raised count, all stand
    // before the push.
    s.open.push_back(OpenObject{Kind::ConstraintClass, i, path});
    s.curKind = Kind::ConstraintClass;
    s.curIndex = i;
    return i;
  });
}

namespace {

// Closes the innermost open object, which has to be of the expected kind; begins and ends pair up
// strictly in reverse order.
void End(BuildState& s, Kind kind, const char* what) {
  if (s.open.empty() || s.open.back().kind != kind) BuildState::Fail("", std::string("the end of ") + what + " that is not open");
  s.open.pop_back();
  // Nothing is current after an end unless the object around the closed one carries constraints;
  // that one then becomes current again. Ending a child class therefore returns to its parent. The
  // parent can take constraints at that point only if none were stored in between since its own
  // last one, because AddConstraint keeps them in one run.
  s.curKind = Kind::Snapshot;
  if (!s.open.empty() && s.ConsField(s.open.back().kind, s.open.back().index) != nullptr) {
    s.curKind = s.open.back().kind;
    s.curIndex = s.open.back().index;
  }
}

}  // namespace

void DesignBuilder::EndClass() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::ConstraintClass, "a constraint class"); });
}

// A scheme has to be begun with nothing else open. It goes on the stack to own the rules that
// follow but does not become the current object, and curKind is cleared so that a constraint does
// not reach the object given before.
uint32_t DesignBuilder::BeginScheme(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a scheme");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "a scheme begun inside another object");
    const uint32_t i = Narrow(s.a->schemes.size());
    s.a->schemes.push_back(detail::FScheme{s.MakeHead(head), {}});
    // The path reads the counter that the link below raises, so it has to be built first: the
    // first scheme is "schemes[0]".
    const std::string path = ItemPath(s.DesignPath(), "schemes", c.schemes);
    s.AddLink(detail::LDesSchemes, c.index, i, c.schemes++);
    s.open.push_back(OpenObject{Kind::Scheme, i, path});
    s.curKind = Kind::Snapshot;
    return i;
  });
}

void DesignBuilder::EndScheme() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::Scheme, "a scheme"); });
}

// The innermost open object decides where the rule goes: into the scheme's list, or among the
// children of an open rule. A second-level rule has a path ending like
// "schemes[0].rules[1].children[0]".
uint32_t DesignBuilder::BeginRule(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a rule");
    if (s.open.empty() || (s.open.back().kind != Kind::Scheme && s.open.back().kind != Kind::Rule))
      BuildState::Fail("", "a rule outside a scheme");
    OpenObject& owner = s.open.back();
    const bool child = owner.kind == Kind::Rule;
    size_t depth = 0;
    // Schemes are on the same stack but are not counted, so a rule directly in a scheme has depth
    // 0.
    for (const OpenObject& o : s.open) depth += o.kind == Kind::Rule ? 1 : 0;
    const std::string path = ItemPath(owner.path, child ? "children" : "rules", owner.count[0]);
    if (depth > detail::kMaxNesting)
      BuildState::Fail(path, "rules nested deeper than " + std::to_string(detail::kMaxNesting) + " levels");
    const uint32_t i = Narrow(s.a->rules.size());
    // parent is set for child rules alone. A rule directly in a scheme keeps kNoIndex, and its
    // scheme is known through the link.
    s.a->rules.push_back(detail::FRule{s.MakeHead(head), {}, child ? owner.index : kNoIndex, {}, {}});
    s.AddLink(child ? detail::LRuleChildren : detail::LSchemeRules, owner.index, i, owner.count[0]++);
    // owner refers into this stack, so its last use has to come before the push.
    s.open.push_back(OpenObject{Kind::Rule, i, path});
    s.curKind = Kind::Rule;
    s.curIndex = i;
    return i;
  });
}

void DesignBuilder::EndRule() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::Rule, "a rule"); });
}

// Adds a layer rule to the innermost open object, which has to be a rule. It is not opened itself:
// it takes constraints until another object becomes current, and has no end call.
uint32_t DesignBuilder::LayerRule(const ObjectHead& head, const Ref& layer, int32_t layerIndex) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a layer rule");
    OpenObject* rule = s.Top(Kind::Rule);
    if (rule == nullptr || s.open.back().kind != Kind::Rule) BuildState::Fail("", "a layer rule outside a rule");
    const uint32_t i = Narrow(s.a->layerRules.size());
    // count[0] of an open rule counts its children and count[1] its layer rules, so the two lists
    // are numbered independently.
    const uint32_t pos = rule->count[1]++;
    s.a->layerRules.push_back(detail::FLayerRule{s.MakeHead(head), {}, kNoIndex, layerIndex});
    s.AddLink(detail::LRuleLayerRules, rule->index, i, pos);
    // Refer is given the index of the record, so the record has to be in the array already.
    // Without a reference the layer stays kNoIndex.
    if (!layer.IsNone()) s.Refer(Wait::Layer, i, pos, layer, ItemPath(rule->path, "layer_rules", pos) + ".layer");
    s.curKind = Kind::LayerRule;
    s.curIndex = i;
    return i;
  });
}

uint32_t DesignBuilder::NoiseRule(const ObjectHead& head) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a noise rule");
    const uint32_t i = Narrow(s.a->noiseRules.size());
    s.a->noiseRules.push_back(detail::FNoiseRule{s.MakeHead(head), {}});
    s.AddLink(detail::LDesNoise, c.index, i, c.noise++);
    s.curKind = Kind::NoiseRule;
    s.curIndex = i;
    return i;
  });
}

// A constant variable takes no constraints. Clearing the current object keeps a constraint given
// next from landing on the object before it.
uint32_t DesignBuilder::ConstVar(const ObjectHead& head, int32_t type, std::string_view value) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a constant variable");
    const uint32_t i = Narrow(s.a->constVars.size());
    const detail::Head h = s.MakeHead(head);
    s.a->constVars.push_back(detail::FConstVar{h, type, s.a->Text(value)});
    s.AddLink(detail::LDesVars, c.index, i, c.vars++);
    s.curKind = Kind::Snapshot;
    return i;
  });
}

// Opens a component, which has to stand outside other objects. Pins and logical components given
// until EndComponent belong to it.
uint32_t DesignBuilder::BeginComponent(const ObjectHead& head, const Ref& id) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a component");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "a component begun inside another object");
    const uint32_t i = Narrow(s.a->comps.size());
    const std::string path = ItemPath(c.path, "components", c.comps);
    s.a->comps.push_back(detail::FComp{s.MakeHead(head), {}, {}, {}, {}});
    s.AddLink(detail::LCfgComps, c.index, i, c.comps++);
    // An id takes precedence over the name, and just one of them is registered. A component with
    // neither cannot be referred to by id.
    if (id.IsId())
      s.Register(c.compIds, "component", std::string(id.IdText()), i, path + ".id");
    else if (head.hasName)
      s.Register(c.compIds, "component", std::string(head.name), i, path + ".name");
    OpenObject o{Kind::Component, i, path};
    // The name is kept with the open object because Pin forms its lookup key from it, even where
    // the component itself is registered by id. A component with id "7" and name "U1" is found as
    // "7", while its pin "3" without an id is found as "U1.3".
    o.hasName = head.hasName;
    o.name = std::string(head.name);
    s.open.push_back(std::move(o));
    s.curKind = Kind::Component;
    s.curIndex = i;
    return i;
  });
}

void DesignBuilder::EndComponent() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::Component, "a component"); });
}

// Adds a logical component to the open component and makes it the target for Attribute calls.
// count[1] numbers these, as count[0] numbers the pins.
uint32_t DesignBuilder::LogicalComp(const ObjectHead& head, bool hasLabel, std::string_view label) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a logical component");
    OpenObject* comp = s.Top(Kind::Component);
    if (comp == nullptr) BuildState::Fail("", "a logical component outside a component");
    const uint32_t i = Narrow(s.a->logicalComps.size());
    detail::FLogicalComp l{s.MakeHead(head), detail::TextRef{}, detail::Range{Narrow(s.a->attributes.size()), 0}};
    if (hasLabel) l.label = s.a->Text(label);
    s.a->logicalComps.push_back(l);
    s.AddLink(detail::LCompLogical, comp->index, i, comp->count[1]++);
    s.curKind = Kind::LogicalComp;  // carries no constraints; attributes go to it
    s.curIndex = i;
    return i;
  });
}

// Adds to the logical component given last, so its attributes have to follow it before another
// object becomes current. They are held as one range, which is why each new one must land exactly
// at the range's end: a start of 10 and a count of 2 need 12 attributes in the array.
void DesignBuilder::Attribute(std::string_view name, int32_t type, std::string_view value) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (s.curKind != Kind::LogicalComp) BuildState::Fail("", "an attribute outside a logical component");
    detail::FLogicalComp& l = s.a->logicalComps[s.curIndex];
    if (l.attributes.count == 0) l.attributes.begin = Narrow(s.a->attributes.size());
    if (l.attributes.begin + l.attributes.count != s.a->attributes.size())
      BuildState::Fail("", "the attributes of a logical component are not stored together");
    s.a->attributes.push_back(detail::FAttribute{s.a->Text(name), type, s.a->Text(value)});
    ++l.attributes.count;
  });
}

// Takes a pin of the open component, or a loose pin of the configuration when nothing is open;
// inside other kinds of object it is refused. The pin is not opened, so no end call makes the
// component current again after it, and the component's own constraints have to be given before
// its pins.
uint32_t DesignBuilder::Pin(const ObjectHead& head, const Ref& id, int32_t kind, int32_t type, bool hasLogical,
                            std::string_view logical, const Ref& parent) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a pin");
    OpenObject* comp = s.open.empty() ? nullptr : s.Top(Kind::Component);
    if (!s.open.empty() && (comp == nullptr || s.open.back().kind != Kind::Component))
      BuildState::Fail(s.open.back().path, "a pin inside an object other than a component");
    const uint32_t i = Narrow(s.a->pins.size());
    // The position is drawn once and used for both the path and the link, so the place named in an
    // error agrees with the place in the list.
    const uint32_t pos = comp != nullptr ? comp->count[0]++ : c.pins++;
    const std::string path = comp != nullptr ? ItemPath(comp->path, "pins", pos) : ItemPath(c.path, "pins", pos);
    uint32_t logicalPin = kNoIndex;
    // A given logical name makes a new logical pin record each time. No existing one is looked up,
    // so two pins with the same logical name have two records.
    if (hasLogical) {
      logicalPin = Narrow(s.a->logicalPins.size());
      s.a->logicalPins.push_back(detail::FLogicalPin{s.MakeHead(ObjectHead{true, logical, ++c.logicalPins, 0})});
    }
    // The parent, the first kNoIndex, and the physical net, the last one, are not known yet; the
    // component is kNoIndex for a loose pin.
    s.a->pins.push_back(detail::FPin{s.MakeHead(head), {}, kind, type, logicalPin, kNoIndex,
                                     comp != nullptr ? comp->index : kNoIndex, kNoIndex, {}});
    if (comp != nullptr)
      s.AddLink(detail::LCompPins, comp->index, i, pos);
    else
      s.AddLink(detail::LCfgPins, c.index, i, pos);
    if (id.IsId()) {
      s.Register(c.pinIds, "pin", std::string(id.IdText()), i, path + ".id");
    } else if (comp != nullptr) {
      // Pins of a component are known as COMPONENT.PIN.
      if (head.hasName && comp->hasName) s.Register(c.pinIds, "pin", comp->name + "." + std::string(head.name), i, path + ".name");
    } else if (head.hasName) {
      s.Register(c.pinIds, "pin", std::string(head.name), i, path + ".name");
    }
    // The path is kept next to the index in parented, so that a fault in the parents found at the
    // end of the configuration can still name its place.
    if (!parent.IsNone()) {
      c.parented.emplace_back(i, path + ".parent");
      s.Refer(Wait::PinParent, i, 0, parent, path + ".parent");
    }
    s.curKind = Kind::Pin;
    s.curIndex = i;
    return i;
  });
}

// Opens a physical net, with nothing else open. The electrical net it belongs to may be given
// later in the configuration; until it is found, or if none is named, the record holds kNoIndex.
uint32_t DesignBuilder::BeginPNet(const ObjectHead& head, const Ref& id, int32_t type, const Ref& enet) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a physical net");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "a physical net begun inside another object");
    const uint32_t i = Narrow(s.a->pnets.size());
    const std::string path = ItemPath(c.path, "pnets", c.pnets);
    s.a->pnets.push_back(detail::FPNet{s.MakeHead(head), {}, type, kNoIndex, {}, {}});
    s.AddLink(detail::LCfgPNets, c.index, i, c.pnets++);
    if (!enet.IsNone()) s.Refer(Wait::PNetENet, i, 0, enet, path + ".enet");
    if (id.IsId())
      s.Register(c.pnetIds, "physical net", std::string(id.IdText()), i, path + ".id");
    else if (head.hasName)
      s.Register(c.pnetIds, "physical net", std::string(head.name), i, path + ".name");
    s.open.push_back(OpenObject{Kind::PhysicalNet, i, path});
    s.curKind = Kind::PhysicalNet;
    s.curIndex = i;
    return i;
  });
}

void DesignBuilder::EndPNet() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::PhysicalNet, "a physical net"); });
}

// Draws the next position now, even if the pin is not known yet, so the list keeps the order of
// the calls: the third pin has position 2 whenever it is found. The current object does not
// change, so a constraint that follows goes where it would have gone before.
void DesignBuilder::PNetPin(const Ref& pin) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a physical net's pin");
    if (s.open.empty() || s.open.back().kind != Kind::PhysicalNet) BuildState::Fail("", "a pin of no physical net");
    OpenObject& net = s.open.back();
    const uint32_t pos = net.count[0]++;
    s.Refer(Wait::PNetPin, net.index, pos, pin, ItemPath(net.path, "pins", pos));
  });
}

// Adds a from-to to the open physical net and makes it current. Its position comes from count[1],
// apart from the pins in count[0]. An end that is not given stays kNoIndex.
uint32_t DesignBuilder::FromTo(const ObjectHead& head, const Ref& from, const Ref& to) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a from-to");
    if (s.open.empty() || s.open.back().kind != Kind::PhysicalNet) BuildState::Fail("", "a from-to of no physical net");
    OpenObject& net = s.open.back();
    const uint32_t i = Narrow(s.a->fromTos.size());
    const uint32_t pos = net.count[1]++;
    const std::string path = ItemPath(net.path, "fromtos", pos);
    s.a->fromTos.push_back(detail::FFromTo{s.MakeHead(head), {}, kNoIndex, kNoIndex, net.index});
    s.AddLink(detail::LPNetFromTos, net.index, i, pos);
    if (!from.IsNone()) s.Refer(Wait::From, i, pos, from, path + ".from");
    if (!to.IsNone()) s.Refer(Wait::To, i, pos, to, path + ".to");
    s.curKind = Kind::FromTo;
    s.curIndex = i;
    return i;
  });
}

// Opens an electrical net with its class and differential pair both unset. A class that is named
// may still be unknown at this point, so it goes through Refer like the other references.
uint32_t DesignBuilder::BeginENet(const ObjectHead& head, const Ref& id, const Ref& cls) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("an electrical net");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "an electrical net begun inside another object");
    const uint32_t i = Narrow(s.a->enets.size());
    const std::string path = ItemPath(c.path, "enets", c.enets);
    s.a->enets.push_back(detail::FENet{s.MakeHead(head), {}, kNoIndex, kNoIndex, {}, {}});
    s.AddLink(detail::LCfgENets, c.index, i, c.enets++);
    if (!cls.IsNone()) s.Refer(Wait::Class, i, 0, cls, path + ".class");
    if (id.IsId())
      s.Register(c.enetIds, "electrical net", std::string(id.IdText()), i, path + ".id");
    else if (head.hasName)
      s.Register(c.enetIds, "electrical net", std::string(head.name), i, path + ".name");
    s.open.push_back(OpenObject{Kind::ElectricalNet, i, path});
    s.curKind = Kind::ElectricalNet;
    s.curIndex = i;
    return i;
  });
}

void DesignBuilder::EndENet() {
  detail::Guarded(*s_, [&] { End(*s_, Kind::ElectricalNet, "an electrical net"); });
}

// Adds a pin pair to the open electrical net and records the net's index in the pair, so the net
// can be found from it directly. A missing pin stays kNoIndex.
uint32_t DesignBuilder::PinPair(const ObjectHead& head, int32_t type, const Ref& first, const Ref& second) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    s.Cfg("a pin pair");
    if (s.open.empty() || s.open.back().kind != Kind::ElectricalNet) BuildState::Fail("", "a pin pair of no electrical net");
    OpenObject& net = s.open.back();
    const uint32_t i = Narrow(s.a->pinPairs.size());
    const uint32_t pos = net.count[0]++;
    const std::string path = ItemPath(net.path, "pin_pairs", pos);
    s.a->pinPairs.push_back(detail::FPinPair{s.MakeHead(head), {}, type, kNoIndex, kNoIndex, net.index});
    s.AddLink(detail::LENetPinPairs, net.index, i, pos);
    if (!first.IsNone()) s.Refer(Wait::PairFirst, i, pos, first, path + ".first");
    if (!second.IsNone()) s.Refer(Wait::PairSecond, i, pos, second, path + ".second");
    s.curKind = Kind::PinPair;
    s.curIndex = i;
    return i;
  });
}

// A differential pair is complete in one call and is not opened, so it has no end call;
// constraints may follow it directly. Its nets start as kNoIndex and are filled in through Refer.
uint32_t DesignBuilder::DiffPair(const ObjectHead& head, const Ref& id, const Ref& first, const Ref& second) {
  return detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    ConfigState& c = s.Cfg("a differential pair");
    if (!s.open.empty()) BuildState::Fail(s.open.back().path, "a differential pair inside another object");
    const uint32_t i = Narrow(s.a->diffPairs.size());
    const std::string path = ItemPath(c.path, "diff_pairs", c.diffPairs);
    s.a->diffPairs.push_back(detail::FDiffPair{s.MakeHead(head), {}, kNoIndex, kNoIndex});
    s.AddLink(detail::LCfgDiffPairs, c.index, i, c.diffPairs++);
    if (!first.IsNone()) s.Refer(Wait::DiffFirst, i, 0, first, path + ".first");
    if (!second.IsNone()) s.Refer(Wait::DiffSecond, i, 0, second, path + ".second");
    if (id.IsId())
      s.Register(c.diffIds, "differential pair", std::string(id.IdText()), i, path + ".id");
    else if (head.hasName)
      s.Register(c.diffIds, "differential pair", std::string(head.name), i, path + ".name");
    s.curKind = Kind::DiffPair;
    s.curIndex = i;
    return i;
  });
}

// Names no object: the target is whatever the calls before made current. The order of calls
// therefore decides where a constraint belongs.
void DesignBuilder::Constraint(std::string_view key, uint32_t index, uint64_t fail, const ConstraintValue& v) {
  detail::Guarded(*s_, [&] { s_->AddConstraint(s_->curKind, s_->curIndex, key, index, fail, v); });
}

// Turns the recorded links into lists and moves the arrays into the model. out is assigned only
// after the steps before it have succeeded, so a failure in them leaves the caller's model as it
// was. No snapshot may be open.
void DesignBuilder::Finish(DesignModel& out) {
  detail::Guarded(*s_, [&] {
    BuildState& s = *s_;
    if (s.inSnapshot) BuildState::Fail(s.snapshotPath, "still open at the end of the design");
    s.a->DropLookups();  // before the lists: what they free makes room for them
    s.MakeLists();
    auto flat = std::make_unique<detail::Flat>();
    flat->fail = s.topFail;
    // The flat model is attached while s.a still holds the store; the next line then hands that
    // store over to be owned by the model.
    s.a->Attach(*flat);
    flat->owned = std::move(s.a);
    out = DesignModel(std::move(flat));
    s.spent = true;
  });
}

}  // namespace Halvex
