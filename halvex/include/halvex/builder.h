// Making a design: the one way every source (a description, a database, an
// importer) turns into the model the library answers from. Objects come in
// the order the description format lists them (docs/design-format.md):
// snapshots, their configurations, in each the design (layers, the class
// tree, schemes with their rule trees and layer rules, noise rules, constant
// variables), components with their logical components and pins, the
// configuration's own pins, physical nets with their pins and from-tos,
// electrical nets with their pin pairs, differential pairs. Each object's
// constraints follow it. References are resolved as they come; one to an
// object not seen yet waits until its configuration ends.
//
// Every fault throws BuildError, naming the object at fault by the JSON path
// a description would give it (snapshots[0].configs[1].pnets[3].enet). After
// a throw the builder is spent: only its destruction is left.
#ifndef HALVEX_BUILDER_H
#define HALVEX_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "halvex/halvex_export.h"

namespace Halvex {
namespace detail {
struct Flat;
class BuildState;
}  // namespace detail

// A finished design model. Move-only; what it owns lives as long as it does.
class HALVEX_API DesignModel {
 public:
  DesignModel();
  ~DesignModel();
  DesignModel(DesignModel&&) noexcept;
  DesignModel& operator=(DesignModel&&) noexcept;
  // True once a builder has finished into it.
  bool Built() const { return flat_ != nullptr; }
  // Counts over every configuration; zero when not built.
  uint64_t Components() const;
  uint64_t Pins() const;
  uint64_t ElectricalNets() const;
  uint64_t Classes() const;
  uint64_t Layers() const;
  uint64_t DiffPairs() const;

  // The model itself, for the library's own readers and writers; null when
  // not built. Owned by this object.
  const detail::Flat* Flat() const { return flat_.get(); }
  // Hands the model over; this object is empty afterwards.
  std::unique_ptr<detail::Flat> Release();
  // Takes the model over (the builder's way in).
  explicit DesignModel(std::unique_ptr<detail::Flat> flat);

 private:
  std::unique_ptr<detail::Flat> flat_;
};

// Why a design could not be made: the JSON path of the object at fault
// (empty when none is) and what is wrong with it.
class HALVEX_API BuildError : public std::runtime_error {
 public:
  BuildError(std::string path, std::string reason);
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_, reason_;
};

// The database operation of that name ("GetName", "IsValid", ...) as its bit
// in a fail mask; false for a name that is no operation.
HALVEX_API bool FailBit(std::string_view operation, uint64_t& bit);

// What every object has. Without a name GetName fails; "" is an empty name.
// index is the second word of the object's Index; fail the operations that
// fail on it (FailBit).
struct ObjectHead {
  bool hasName = false;
  std::string_view name;
  uint32_t index = 0;
  uint64_t fail = 0;
};

// How one object refers to another: not at all, by its id (a description's
// ids: "id", else the name; a component's pin is COMPONENT.PIN), or by the
// handle the builder returned for it.
class Ref {
 public:
  static Ref None() { return Ref(); }
  static Ref Id(std::string_view id) { return Ref(true, id, 0); }
  static Ref Handle(uint32_t handle) { return Ref(false, {}, handle); }
  bool IsNone() const { return none_; }
  bool IsId() const { return !none_ && byId_; }
  std::string_view IdText() const { return id_; }
  uint32_t HandleValue() const { return handle_; }

 private:
  Ref() = default;
  Ref(bool byId, std::string_view id, uint32_t handle) : none_(false), byId_(byId), id_(id), handle_(handle) {}
  bool none_ = true;
  bool byId_ = false;
  std::string_view id_;
  uint32_t handle_ = 0;
};

// The kinds of object, numbered as a database stores them (owner_kind).
enum class ObjectKind : uint8_t {
  Snapshot = 1, Config, Design, Layer, ConstraintClass, Scheme, Rule, LayerRule, NoiseRule, ConstVar, Component,
  LogicalComp, LogicalPin, Pin, PhysicalNet, FromTo, ElectricalNet, PinPair, DiffPair, Constraint
};

// One constraint value: the code (0 none, 1 integer, 2 double, 3 text,
// 4 integer list, 5 double list, 6 other) and the member of that code; a
// rendering, when given, is what GetValueByString answers. The pointed-to
// data is read during the call only.
struct ConstraintValue {
  uint8_t code = 0;
  int32_t intValue = 0;
  double doubleValue = 0;
  std::string_view text;
  const int32_t* ints = nullptr;
  size_t intCount = 0;
  const double* doubles = nullptr;
  size_t doubleCount = 0;
  bool rendered = false;
  std::string_view rendering;
};

// Builds one design. Handles it returns are positions among the objects of
// their kind, valid for Ref::Handle on this builder only. Texts passed in
// are copied during the call.
class HALVEX_API DesignBuilder {
 public:
  DesignBuilder();
  ~DesignBuilder();
  DesignBuilder(const DesignBuilder&) = delete;
  DesignBuilder& operator=(const DesignBuilder&) = delete;

  // The top level's fail list (connection operations).
  void TopFail(uint64_t mask);

  // A snapshot; its head may come at any point before its end. Its name is
  // unique among snapshots (checked at EndSnapshot).
  uint32_t BeginSnapshot();
  void SnapshotHead(const ObjectHead& head);
  void Block(std::string_view name);
  void EndSnapshot();

  // A configuration of the open snapshot; the same for its head. EndConfig
  // resolves the references still waiting and checks what spans objects
  // (pin parents' cycles and depth).
  uint32_t BeginConfig();
  void ConfigHead(const ObjectHead& head);
  void EndConfig();

  // The configuration's design object; without one it gets no name, index 1.
  // At most once per configuration, before its layers and the rest.
  uint32_t Design(const ObjectHead& head);
  uint32_t Layer(const ObjectHead& head, int32_t type, int32_t number, int32_t metallic);
  // A constraint class; one begun inside an open class is its child.
  uint32_t BeginClass(const ObjectHead& head);
  void EndClass();
  uint32_t BeginScheme(const ObjectHead& head);
  void EndScheme();
  // A net class rule of the open scheme; one begun inside an open rule is its child.
  uint32_t BeginRule(const ObjectHead& head);
  void EndRule();
  // A layer rule of the open rule; layer by name (the first layer of it).
  uint32_t LayerRule(const ObjectHead& head, const Ref& layer, int32_t layerIndex);
  uint32_t NoiseRule(const ObjectHead& head);
  uint32_t ConstVar(const ObjectHead& head, int32_t type, std::string_view value);

  // A component; id (Ref::None: its name) must be unique among components.
  uint32_t BeginComponent(const ObjectHead& head, const Ref& id);
  void EndComponent();
  // A logical component of the open component, then its attributes.
  uint32_t LogicalComp(const ObjectHead& head, bool hasLabel, std::string_view label);
  void Attribute(std::string_view name, int32_t type, std::string_view value);
  // A pin of the open component, or of the configuration when none is open.
  // Its id is id, else COMPONENT.PIN under a component, else its name. With
  // hasLogical it gets a logical pin of that name.
  uint32_t Pin(const ObjectHead& head, const Ref& id, int32_t kind, int32_t type, bool hasLogical,
               std::string_view logical, const Ref& parent);

  // A physical net; enet names its electrical net. Then its pins and from-tos.
  uint32_t BeginPNet(const ObjectHead& head, const Ref& id, int32_t type, const Ref& enet);
  void EndPNet();
  // A pin of the open physical net, in list order; a pin is in one net only.
  void PNetPin(const Ref& pin);
  uint32_t FromTo(const ObjectHead& head, const Ref& from, const Ref& to);

  // An electrical net; cls is a class path of names joined by "/".
  uint32_t BeginENet(const ObjectHead& head, const Ref& id, const Ref& cls);
  void EndENet();
  uint32_t PinPair(const ObjectHead& head, int32_t type, const Ref& first, const Ref& second);

  // A net is in one differential pair only.
  uint32_t DiffPair(const ObjectHead& head, const Ref& id, const Ref& first, const Ref& second);

  // A constraint of the object added or begun last that is still open (a
  // leaf just added, else the innermost open object); an object's
  // constraints come together. key must be free of NUL characters.
  void Constraint(std::string_view key, uint32_t index, uint64_t fail, const ConstraintValue& value);

  // A constraint of the current object as a description's bare member value
  // gives it: of the key's own code when the vocabulary lists the key (a
  // number where text belongs becomes its text), else of the value's kind.
  // A value the key's code cannot take is refused as the description would.
  void DescribedConstraint(std::string_view key, uint32_t index, int64_t value);
  void DescribedConstraint(std::string_view key, uint32_t index, double value);
  void DescribedConstraint(std::string_view key, uint32_t index, std::string_view text);

  // --- Rows: objects of the open configuration that come with their places ---
  // A database gives each object its owner (by handle, the owner added
  // before) and its seq, its place in the owner's list; a list comes out
  // ordered by seq, equal seqs in the order the objects came. References
  // are Ref::Handle of objects of the same configuration.

  // Room for about count more objects of kind (Constraint: constraints);
  // only a hint.
  void Expect(ObjectKind kind, uint64_t count);
  uint32_t LayerAt(int64_t seq, const ObjectHead& head, int32_t type, int32_t number, int32_t metallic);
  // A class, placed among the design's classes or its parent's children by ClassPlace.
  uint32_t ClassRow(const ObjectHead& head);
  void ClassPlace(uint32_t cls, const Ref& parent, int64_t seq);
  uint32_t SchemeAt(int64_t seq, const ObjectHead& head);
  // A rule of scheme, placed among its rules or its parent rule's children by RulePlace.
  uint32_t RuleRow(const ObjectHead& head);
  void RulePlace(uint32_t rule, uint32_t scheme, const Ref& parent, int64_t seq);
  uint32_t LayerRuleAt(uint32_t rule, int64_t seq, const ObjectHead& head, const Ref& layer, int32_t layerIndex);
  uint32_t NoiseRuleAt(int64_t seq, const ObjectHead& head);
  uint32_t ConstVarAt(int64_t seq, const ObjectHead& head, int32_t type, std::string_view value);
  uint32_t ENetAt(int64_t seq, const ObjectHead& head, const Ref& cls);
  // first and second must not be in another pair (the reader checks).
  uint32_t DiffPairAt(int64_t seq, const ObjectHead& head, const Ref& first, const Ref& second);
  uint32_t ComponentAt(int64_t seq, const ObjectHead& head);
  uint32_t LogicalCompAt(uint32_t component, int64_t seq, const ObjectHead& head, bool hasLabel, std::string_view label);
  // The attributes of one logical component come together, in order.
  void AttributeOf(uint32_t logicalComp, std::string_view name, int32_t type, std::string_view value);
  uint32_t LogicalPinRow(const ObjectHead& head);
  uint32_t PNetAt(int64_t seq, const ObjectHead& head, int32_t type, const Ref& enet);
  // A pin of component (Ref::None: of the configuration's own list) at seq;
  // with a pnet, at pnetSeq in that net's pins.
  uint32_t PinAt(const Ref& component, int64_t seq, const ObjectHead& head, int32_t kind, int32_t type,
                 const Ref& logical, const Ref& pnet, int64_t pnetSeq);
  // A pin added without a net put at seq in pnet's pins; a pin is in one net only.
  void PNetPinAt(uint32_t pnet, uint32_t pin, int64_t seq);
  // The parent of a pin, which may have come after it. Cycles are the reader's to refuse.
  void PinParent(uint32_t pin, const Ref& parent);
  uint32_t FromToAt(uint32_t pnet, int64_t seq, const ObjectHead& head, const Ref& from, const Ref& to);
  uint32_t PinPairAt(uint32_t enet, int64_t seq, const ObjectHead& head, int32_t type, const Ref& first, const Ref& second);
  // A constraint of the object of that kind; an object's constraints come together.
  void ConstraintOf(ObjectKind kind, uint32_t object, std::string_view key, uint32_t index, uint64_t fail,
                    const ConstraintValue& value);
  // Drops every constraint the open configuration was given, for a reader
  // that reads them again in another order.
  void ForgetConstraints();

  // Makes the lists and name indexes and hands the model to out. The
  // builder is spent afterwards.
  void Finish(DesignModel& out);

 private:
  std::unique_ptr<detail::BuildState> s_;
};

}  // namespace Halvex

#endif
