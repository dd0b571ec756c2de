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
// Every fault throws BuildError, naming the object at fault, where it has
// one, by the JSON path a description would give it
// (snapshots[0].configs[1].pnets[3].enet). After a throw the builder is
// spent: every later call throws.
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

// Builds one design. Every call that makes an object returns its handle:
// its position among the objects of its kind, for Ref::Handle on this
// builder only, valid until Finish. Texts and values passed in are copied
// during the call; the caller keeps what it passed.
class HALVEX_API DesignBuilder {
 public:
  DesignBuilder();
  ~DesignBuilder();
  DesignBuilder(const DesignBuilder&) = delete;
  DesignBuilder& operator=(const DesignBuilder&) = delete;

  // Sets the top level's fail list (connection operations).
  void TopFail(uint64_t mask);

  // Opens a snapshot (none may be open); returns its handle.
  uint32_t BeginSnapshot();
  // Gives the open snapshot its name, index and fail list, at any point
  // before its end; without it the snapshot has no name and its index is its
  // 1-based position.
  void SnapshotHead(const ObjectHead& head);
  // Appends a top-level block name to the open snapshot.
  void Block(std::string_view name);
  // Closes the open snapshot (its configurations closed).
  void EndSnapshot();

  // Opens a configuration of the open snapshot; returns its handle, which is
  // also its design's.
  uint32_t BeginConfig();
  // The configuration's head, as SnapshotHead.
  void ConfigHead(const ObjectHead& head);
  // Closes the configuration: resolves the references still waiting (a
  // missing object throws, naming the member that referred to it) and
  // refuses pin parents that loop or nest deeper than 64 levels.
  void EndConfig();

  // Gives the configuration's design object its head (once; without it, no
  // name, index 1); returns its handle.
  uint32_t Design(const ObjectHead& head);
  // Appends a layer to the design; returns its handle.
  uint32_t Layer(const ObjectHead& head, int32_t type, int32_t number, int32_t metallic);
  // Opens a constraint class: a child of the open class, else top-level;
  // deeper than 64 levels throws. Returns its handle.
  uint32_t BeginClass(const ObjectHead& head);
  // Closes the innermost open class.
  void EndClass();
  // Opens a scheme (nothing else open); returns its handle.
  uint32_t BeginScheme(const ObjectHead& head);
  // Closes the open scheme.
  void EndScheme();
  // Opens a net class rule: a child of the open rule, else a top-level rule
  // of the open scheme; deeper than 64 levels throws. Returns its handle.
  uint32_t BeginRule(const ObjectHead& head);
  // Closes the innermost open rule.
  void EndRule();
  // Appends a layer rule to the open rule; layer names a layer (the first
  // of that name) or is none. Returns its handle.
  uint32_t LayerRule(const ObjectHead& head, const Ref& layer, int32_t layerIndex);
  // Appends a noise rule to the design; returns its handle.
  uint32_t NoiseRule(const ObjectHead& head);
  // Appends a constant variable to the design; returns its handle.
  uint32_t ConstVar(const ObjectHead& head, int32_t type, std::string_view value);

  // Opens a component (nothing else open); id (Ref::None: its name) must be
  // unique among the configuration's components. Returns its handle.
  uint32_t BeginComponent(const ObjectHead& head, const Ref& id);
  // Closes the open component.
  void EndComponent();
  // Appends a logical component to the open component; returns its handle.
  uint32_t LogicalComp(const ObjectHead& head, bool hasLabel, std::string_view label);
  // Appends an attribute to the logical component just made.
  void Attribute(std::string_view name, int32_t type, std::string_view value);
  // Appends a pin to the open component, or to the configuration's own list
  // when nothing is open. Its id is id, else COMPONENT.PIN under a
  // component, else its name; ids are unique among the configuration's
  // pins. With hasLogical it gets a logical pin of that name; parent is a
  // pin id or none. Returns its handle.
  uint32_t Pin(const ObjectHead& head, const Ref& id, int32_t kind, int32_t type, bool hasLogical,
               std::string_view logical, const Ref& parent);

  // Opens a physical net (nothing else open); enet names its electrical net
  // or is none. Returns its handle.
  uint32_t BeginPNet(const ObjectHead& head, const Ref& id, int32_t type, const Ref& enet);
  // Closes the open physical net.
  void EndPNet();
  // Appends a pin, by id, to the open physical net's pins; a pin in a second
  // net throws.
  void PNetPin(const Ref& pin);
  // Appends a from-to to the open physical net; returns its handle.
  uint32_t FromTo(const ObjectHead& head, const Ref& from, const Ref& to);

  // Opens an electrical net (nothing else open); cls is a class path of
  // names joined by "/", or none. Returns its handle.
  uint32_t BeginENet(const ObjectHead& head, const Ref& id, const Ref& cls);
  // Closes the open electrical net.
  void EndENet();
  // Appends a pin pair to the open electrical net; returns its handle.
  uint32_t PinPair(const ObjectHead& head, int32_t type, const Ref& first, const Ref& second);

  // Appends a differential pair (nothing else open); a net in a second pair
  // throws. Returns its handle.
  uint32_t DiffPair(const ObjectHead& head, const Ref& id, const Ref& first, const Ref& second);

  // Appends a constraint to the current object: the one made or opened
  // last, else the innermost open one. An object's constraints come
  // together; one that carries none throws.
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

  // Makes the lists and name indexes and moves the model into out, which
  // owns it from then on. The builder is spent afterwards.
  void Finish(DesignModel& out);

 private:
  std::unique_ptr<detail::BuildState> s_;
};

}  // namespace Halvex

#endif
