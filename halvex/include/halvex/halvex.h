// HalvexPI: read-only access to a design database.
//
// A HalvexPI connection opens a design (a database directory, a database file
// or a JSON description): it maps the image written beside the database when
// that matches, and otherwise loads the design into memory; every other call
// is a lookup in that model. Objects are reached through handles (ContainerT) and
// iterators (IteratorT) that stand on records owned by the connection: they are
// valid until CloseHalvex, a later successful OpenHalvex's CloseHalvex, or the
// connection's destruction.
//
// Every operation returns a Result. An operation called through an empty
// handle, on a record outside the design, or one the design lists to fail,
// answers a false Result and leaves its out-parameters untouched.
//
// Ownership, unless an operation's line says otherwise: a handle or iterator
// an operation "stands on" a record points into the model the connection
// owns, and is valid until CloseHalvex or the connection's destruction
// (a later OpenHalvex keeps the model before it until then); a String or a
// ListT filled is the caller's own copy. An iterator is stood on its first
// element, or past the end of an empty enumeration; operator++ moves it on.
#ifndef HALVEX_HALVEX_H
#define HALVEX_HALVEX_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvex/halvex_export.h"

namespace Halvex {

// Outcome of a database call: true on success.
class Result {
 public:
  constexpr Result(bool ok = false) noexcept : ok_(ok) {}  // NOLINT: implicit by design
  constexpr explicit operator bool() const noexcept { return ok_; }

 private:
  bool ok_;
};

// Database text.
class String {
 public:
  String() = default;
  String(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit by design
  explicit String(std::string text) : s_(std::move(text)) {}
  String& operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
  }
  operator const char*() const { return s_.c_str(); }  // NOLINT: implicit by design
  bool operator==(const char* text) const { return text != nullptr && s_ == text; }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator==(const String& other) const { return s_ == other.s_; }
  bool operator!=(const String& other) const { return s_ != other.s_; }
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }
  bool IsEmpty() const { return s_.empty(); }

 private:
  std::string s_;
};

// Object number: the low 24 bits of Second are the object's index; First
// names the kind of object.
struct Index {
  uint32_t First = 0;
  uint32_t Second = 0;
};

// The database's enumerations take any 32-bit value; the names below are the
// meanings this database and its importers give the numbers.
enum EVornPinType : int32_t {
  VORN_PIN_COMPONENT = 0,
  VORN_PIN_TEST_POINT = 1,
  VORN_PIN_VIA = 2,
  VORN_PIN_MOUNTING_HOLE = 3,
  VORN_PIN_VIRTUAL = 4,
  VORN_PIN_CONNECTOR_CONTACT = 5,
  VORN_PIN_NET_TIE = 6,
};
enum EPinType : int32_t {
  PIN_UNSPECIFIED = 0,
  PIN_INPUT = 1,
  PIN_OUTPUT = 2,
  PIN_BIDIRECTIONAL = 3,
  PIN_TRISTATE = 4,
  PIN_OPEN_COLLECTOR = 5,
  PIN_OPEN_EMITTER = 6,
  PIN_POWER_INPUT = 7,
  PIN_POWER_OUTPUT = 8,
  PIN_PASSIVE = 9,
  PIN_NOT_CONNECTED_INTERNALLY = 10,
  PIN_NO_CONNECT = 15,
};
enum ELayerType : int32_t { LAYER_CONDUCTOR = 0, LAYER_DIELECTRIC = 1 };
enum EPhysicalNetType : int32_t { PNET_SIGNAL = 0, PNET_SUPPLY = 1 };
enum EPinPairType : int32_t { PIN_PAIR_OWN = 0 };
enum EConstVarType : int32_t { CONST_VAR_NUMBER = 0, CONST_VAR_TEXT = 1 };
// Value-type code of a constraint value.
enum EConstraintType : int32_t {
  CT_NONE = 0,
  CT_INTEGER = 1,
  CT_DOUBLE = 2,
  CT_TEXT = 3,
  CT_INTEGER_LIST = 4,
  CT_DOUBLE_LIST = 5,
  CT_OTHER = 6,
};
enum EAttributeType : int32_t { ATTRIBUTE_TEXT = 2 };

// A set of enumeration values, used as a filter. Values outside 0..63 cannot
// be members.
template <class E, int N = 1>
class BitContainerT {
 public:
  BitContainerT() = default;
  BitContainerT(E value) { *this |= value; }  // NOLINT: implicit by design
  BitContainerT& operator|=(E value) {
    const auto v = static_cast<int64_t>(value);
    if (v >= 0 && v < 64) bits_ |= uint64_t{1} << v;
    return *this;
  }
  BitContainerT operator|(E value) const {
    BitContainerT copy = *this;
    copy |= value;
    return copy;
  }
  bool Contains(E value) const {
    const auto v = static_cast<int64_t>(value);
    return v >= 0 && v < 64 && (bits_ >> v & 1U) != 0;
  }
  uint64_t Bits() const { return bits_; }

 private:
  uint64_t bits_ = 0;
};

// A list filled by a GetList... operation.
template <class T>
class ListT {
 public:
  class Iterator {
   public:
    Iterator() = default;
    // True while the iterator stands on an item of its list.
    bool IsValid() const { return list_ != nullptr && pos_ < list_->size(); }
    // Moves to the next item; returns the iterator as it was.
    Iterator operator++(int) {
      Iterator old = *this;
      if (IsValid()) ++pos_;
      return old;
    }
    // On an iterator past the end these give a default record.
    const T* operator->() const { return IsValid() ? &(*list_)[pos_] : &Empty(); }
    const T& operator*() const { return *operator->(); }

   private:
    friend class ListT;
    static const T& Empty() {
      static const T empty{};
      return empty;
    }
    const std::vector<T>* list_ = nullptr;
    size_t pos_ = 0;
  };

  // An iterator on the first item, valid while the list is neither changed
  // nor destroyed.
  Iterator GetIterator() const {
    Iterator it;
    it.list_ = &items_;
    return it;
  }
  // Empties the list.
  void Clear() { items_.clear(); }
  // Appends item, which the list keeps.
  void Add(T item) { items_.push_back(std::move(item)); }
  // The number of items.
  size_t GetCount() const { return items_.size(); }
  // The items, the list's own, valid until it next changes.
  const std::vector<T>& Items() const { return items_; }

 private:
  std::vector<T> items_;
};

struct SnapshotInfo {
  String Name;
};
struct BlockInfo {
  String Name;
};
struct ConfigInfo {
  String Name;
};

// The open request.
struct ProjectData {
  bool Option = false;   // reserved; the database does not read it
  String DatabasePath;   // directory, database file or description file
  String ClientName;     // who opens; written to the HALVEX_LOG file if set
};

// A constraint key by number, for lookups that compare integers: the key
// vocabulary's keys (key_tables.def) each have one; number 0 is no key.
struct KeyId {
  uint32_t number = 0;
};
// The number of a vocabulary key; number 0 for a key the vocabulary does not
// list (such keys are still found by text).
HALVEX_API KeyId KeyOf(std::string_view key);

template <class T>
class ContainerT;
template <class T>
class IteratorT;

namespace detail {
struct Flat;
// The position, at or after pos and before end, of the first element of list
// whose filter key is in mask (pos itself when filtered is false); end when
// there is none. kind names the elements' kind.
HALVEX_API uint32_t Settle(const Flat* model, uint8_t kind, const uint32_t* list, uint32_t pos, uint32_t end,
                           uint64_t mask, bool filtered);
// How the database's own code binds handles to records: a handle holds the
// model, the kind and the record's index in its kind's array.
struct Access {
  template <class T>
  static const Flat* Model(const T& object) {
    return object.model_;
  }
  // What a handle stands on, for readers of the model in place
  // (halvex/model.h): the model (null: an empty handle), the kind and the
  // index in that kind's array, which the reader checks before use.
  template <class T>
  static const Flat* ModelOf(const ContainerT<T>& handle) {
    return handle.obj_.model_;
  }
  template <class T>
  static uint8_t KindOf(const ContainerT<T>& handle) {
    return handle.obj_.kind_;
  }
  template <class T>
  static uint32_t IndexOf(const ContainerT<T>& handle) {
    return handle.obj_.index_;
  }
  template <class T>
  static void Bind(ContainerT<T>& handle, const Flat* model, uint8_t kind, uint32_t index) {
    handle.obj_.model_ = model;
    handle.obj_.kind_ = kind;
    handle.obj_.index_ = index;
  }
  template <class T>
  static void Unbind(ContainerT<T>& handle) {
    Bind(handle, nullptr, 0, 0);
  }
  // Stands it on list[pos] (past the end when pos is count), an element the
  // filter lets through, or on the first after it that is when settle is set.
  template <class T>
  static void StartAt(IteratorT<T>& it, const Flat* model, uint8_t kind, const uint32_t* list, uint32_t count,
                      uint32_t pos, uint64_t mask, bool filtered, bool settle) {
    it.model_ = model;
    it.kind_ = kind;
    it.list_ = list;
    it.end_ = count;
    it.mask_ = mask;
    it.filtered_ = filtered;
    it.pos_ = pos < count ? pos : count;
    if (settle) it.pos_ = Settle(model, kind, list, it.pos_, count, mask, filtered);
    it.Load();
  }
};
}  // namespace detail

class IVornConstraint;

// Every database object.
class HALVEX_API IObject {
 public:
  // True when the handle stands on a record of the design that is not listed to fail IsValid.
  Result IsValid() const;
  // Sets index to the object's number (First: its kind; Second: its stored index).
  Result GetIndex(Index& index) const;
  // Sets name to a copy of the object's name, up to any zero byte (a constraint's name is its key).
  Result GetName(String& name) const;
  // The same as a view of the design's own text, valid while the design is open.
  Result GetNameView(std::string_view& name) const;

 protected:
  const detail::Flat* model_ = nullptr;  // null: an empty handle
  uint8_t kind_ = 0;
  uint32_t index_ = 0;
  friend struct detail::Access;
};

// Objects that carry constraints, found by exact key.
class HALVEX_API IObjectVorn : public IObject {
 public:
  // Stands constraint on the object's own constraint whose key is exactly key; false when it has none.
  Result GetConstraint(ContainerT<IVornConstraint>& constraint, const String& key) const;
  // As above, without copying key; false for a null key.
  Result GetConstraint(ContainerT<IVornConstraint>& constraint, const char* key) const;
  // As above for a vocabulary key by its number; false for number 0.
  Result GetConstraint(ContainerT<IVornConstraint>& constraint, KeyId key) const;
  // Sets count to the number of constraints the object owns; false (count
  // untouched) when the object cannot hand out constraints.
  Result GetConstraintCount(uint32_t& count) const;
  // The constraint at position 0 to count - 1 of the object's own, in stored
  // order; false for a position out of range.
  Result GetConstraintAt(ContainerT<IVornConstraint>& constraint, uint32_t position) const;
};

// A handle on one object; starts empty.
template <class T>
class ContainerT {
 public:
  ContainerT() = default;
  // The object's operations; through an empty handle each answers false.
  T* operator->() { return &obj_; }
  const T* operator->() const { return &obj_; }
  // True when the handle stands on a record (which may still answer false
  // to IObject::IsValid).
  Result IsValid() const { return Result(detail::Access::Model(obj_) != nullptr); }
  // Empties the handle; true when it stood on a record. The record stays the
  // connection's.
  Result Release() {
    const bool had = detail::Access::Model(obj_) != nullptr;
    detail::Access::Unbind(*this);
    return Result(had);
  }

 protected:
  T obj_;
  friend struct detail::Access;
};

// An enumeration: a handle on the current element plus the position.
template <class T>
class IteratorT : public ContainerT<T> {
 public:
  IteratorT() = default;
  // True while the iterator stands on an element, not past the end.
  Result IsValid() const { return Result(pos_ < end_); }
  // Moves to the next element the enumeration's filter lets through (past
  // the end after the last); returns the iterator as it was.
  IteratorT operator++(int) {
    IteratorT old = *this;
    if (pos_ < end_) {
      // An enumeration without a filter steps without a call into the database.
      pos_ = filtered_ ? detail::Settle(model_, kind_, list_, pos_ + 1, end_, mask_, true) : pos_ + 1;
      Load();
    }
    return old;
  }

 private:
  friend struct detail::Access;
  void Load() {
    if (pos_ < end_)
      detail::Access::Bind(*this, model_, kind_, list_[pos_]);
    else
      detail::Access::Unbind(*this);
  }
  const detail::Flat* model_ = nullptr;
  const uint32_t* list_ = nullptr;
  uint32_t pos_ = 0;
  uint32_t end_ = 0;
  uint64_t mask_ = 0;
  uint8_t kind_ = 0;
  bool filtered_ = false;
};

// A constraint value as read by IVornConstraint::GetValue.
struct ConstraintData {
  int32_t Type = CT_NONE;
  int32_t IntValue = 0;
  double DoubleValue = 0.0;
  String StringValue;
  ListT<int> IntList;
  ListT<double> DoubleList;
  bool IsDoubleType() const { return Type == CT_DOUBLE; }
  bool IsStringType() const { return Type == CT_TEXT; }
};

class IVornConfig;
class IVornDesign;
class IVornLayer;
class IVornConstraintClass;
class IVornNoiseRule;
class IVornConstVar;
class IVornScheme;
class IVornSchemaNetClassRule;
class IVornLayerRule;
class IVornComp;
class IComp;
class IPin;
class IVornPin;
class IVornPhysicalNet;
class IVornFromTo;
class IVornElectricalNet;
class IVornPinPair;
class IVornDiffPair;

class HALVEX_API IVornConstraint : public IObject {
 public:
  // Sets data.Type and the member of that type (an integer also sets DoubleValue; a list is refilled); the other members keep what they held.
  Result GetValue(ConstraintData& data) const;
  // Sets text to the value written out as text (a copy) and type to its value-type code.
  Result GetValueByString(String& text, EConstraintType& type) const;
  // The same written straight into text, which is replaced.
  Result GetValueByString(std::string& text, EConstraintType& type) const;
  // The same as a view: of the design's own text when the value is stored
  // as text (a text value, or the rendering stored with it), valid while the
  // design is open; otherwise of buffer, which it is written into.
  Result GetValueByString(std::string_view& text, std::string& buffer, EConstraintType& type) const;
  // Sets value to the double member GetValue would set (0 when it sets none),
  // reading nothing else.
  Result GetValueDouble(double& value) const;
  // Sets value to the integer member GetValue would set (0 when it sets none).
  Result GetValueInt(int32_t& value) const;
  // The value-type code alone, without reading the value.
  Result GetValueType(EConstraintType& type) const;
};

class HALVEX_API ISnapshot : public IObject {
 public:
  // Stands config on the snapshot's configuration of exactly that name; false when there is none.
  Result GetVornConfig(ContainerT<IVornConfig>& config, const String& name) const;
  // Refills blocks (cleared first) with copies of the names of the snapshot's top-level blocks, in order.
  Result GetListTopLevelBlocks(ListT<BlockInfo>& blocks) const;
  // Refills configs (cleared first) with the snapshot's configuration names
  // in order; for tools that list a design.
  Result GetListConfigs(ListT<ConfigInfo>& configs) const;
};

class HALVEX_API IVornConfig : public IObject {
 public:
  // Stands design on the configuration's design: its layers, classes, rules and design constraints.
  Result GetVornDesign(ContainerT<IVornDesign>& design) const;
  // Stands it on the first of the configuration's physical nets, in stored order (past the end when none).
  Result GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const;
  // Stands it on the first of the configuration's electrical nets, in stored order.
  Result GetIterElectricalNets(IteratorT<IVornElectricalNet>& it) const;
  // Stands it on the first of the configuration's differential pairs, in stored order.
  Result GetIterDiffPairs(IteratorT<IVornDiffPair>& it) const;
  // Stands it on the first of the configuration's components, in stored order.
  Result GetIterVornComps(IteratorT<IVornComp>& it) const;
  // Stands it on the first electrical net, in GetIterElectricalNets order,
  // whose name is exactly name, or past the end when there is none; the
  // enumeration goes on from there. A net without a name is never found.
  // Constant time on average.
  Result FindElectricalNet(IteratorT<IVornElectricalNet>& it, const String& name) const;
  // As above, without copying name.
  Result FindElectricalNet(IteratorT<IVornElectricalNet>& it, std::string_view name) const;
};

class HALVEX_API IVornDesign : public IObjectVorn {
 public:
  // Stands it on the first of the design's layers (conductors and dielectrics), in stored order.
  Result GetIterLayers(IteratorT<IVornLayer>& it) const;
  // Stands it on the first top-level constraint class; false when the class tree is damaged.
  Result GetIterConstraintClasses(IteratorT<IVornConstraintClass>& it) const;
  // Stands it on the first of the design's noise rules, in stored order.
  Result GetIterNoiseRules(IteratorT<IVornNoiseRule>& it) const;
  // Stands it on the first of the design's constant variables, in stored order.
  Result GetIterConstVars(IteratorT<IVornConstVar>& it) const;
  // Stands it on the first of the design's rule schemes, in stored order.
  Result GetIterSchemes(IteratorT<IVornScheme>& it) const;
};

class HALVEX_API IVornScheme : public IObject {
 public:
  // Stands it on the scheme's first top-level net class rule; false when the rule tree is damaged.
  Result GetIterSchemaNetClassRules(IteratorT<IVornSchemaNetClassRule>& it) const;
};

class HALVEX_API IVornSchemaNetClassRule : public IObjectVorn {
 public:
  // Stands it on the rule's first child rule; false when the rule tree is damaged.
  Result GetIterSchemeNetClassRuleChild(IteratorT<IVornSchemaNetClassRule>& it) const;
  // Stands it on the first of the rule's per-layer rules, in stored order.
  Result GetIterLayerRules(IteratorT<IVornLayerRule>& it) const;
};

class HALVEX_API IVornLayerRule : public IObjectVorn {
 public:
  // Sets index to the stored index of the layer the rule is for.
  Result GetLayerIndex(int& index) const;
  // Stands layer on the layer the rule is for; false when that layer is not in the design.
  Result GetParentLayer(ContainerT<IVornLayer>& layer) const;
};

class HALVEX_API IVornLayer : public IObjectVorn {
 public:
  // Sets type to the layer's kind (conductor or dielectric).
  Result GetType(ELayerType& type) const;
  // Sets number to the layer's stored layer number.
  Result GetLayerNumber(int& number) const;
  // Sets number to the layer's stored number among the conductor layers.
  Result GetMetallicLayerNumber(int& number) const;
};

class HALVEX_API IVornConstraintClass : public IObjectVorn {
 public:
  // Sets name to the class's path from the top-level class, the names joined by separator (a copy); false when the chain is deeper than a design may nest.
  Result GetHierarchicalName(String& name, char separator) const;
  // Stands parent on the enclosing class; false for a top-level class.
  Result GetParentConstraintClass(ContainerT<IVornConstraintClass>& parent) const;
  // Stands it on the class's first child class; false when the class tree is damaged.
  Result GetIterChildConstraintClasses(IteratorT<IVornConstraintClass>& it) const;
};

class HALVEX_API IVornNoiseRule : public IObjectVorn {};

class HALVEX_API IVornConstVar : public IObject {
 public:
  // Sets type to whether the variable holds a number or a text.
  Result GetType(EConstVarType& type) const;
  // Sets value to a copy of the variable's value as text, up to any zero byte.
  Result GetValue(String& value) const;
};

// A logical component.
class HALVEX_API IComp : public IObject {
 public:
  // Sets label to a copy of the logical component's label.
  Result GetLabel(String& label) const;
  // Sets value to a copy of the first attribute of exactly that name and type; false when there is none.
  Result GetAttribute(const String& name, String& value, EAttributeType type) const;
};

// A logical pin.
class HALVEX_API IPin : public IObject {};

class HALVEX_API IVornComp : public IObjectVorn {
 public:
  // Stands it on the first of the component's logical components, in stored order.
  Result GetIterLogicComp(IteratorT<IComp>& it) const;
  // Stands it on the first of the component's pins whose kind is in kinds; the walk skips the others.
  Result GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const;
  // Stands it on the first pin GetIterPins(it, kinds) would reach whose name
  // is exactly name, or past the end; as FindElectricalNet.
  Result FindPin(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds, const String& name) const;
};

class HALVEX_API IVornPin : public IObjectVorn {
 public:
  // Stands logical on the logical pin this pin realises; false when it has none.
  Result GetPin(ContainerT<IPin>& logical) const;
  // Sets kind to the pin's kind (component pin, via, test point, ...).
  Result GetVornType(EVornPinType& kind) const;
  // Sets type to the pin's electrical type.
  Result GetType(EPinType& type) const;
  // Stands it on the first of the pin's child pins whose kind is in kinds; false when the pin tree is damaged.
  Result GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const;
  // Stands parent on the pin this one is a child of; false for a pin without one.
  Result GetParentPin(ContainerT<IVornPin>& parent) const;
  // Stands net on the physical net the pin is on; false when it is on none.
  Result GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const;
  // Stands component on the component the pin belongs to; false when it belongs to none.
  Result GetParentVornComp(ContainerT<IVornComp>& component) const;
};

class HALVEX_API IVornPhysicalNet : public IObjectVorn {
 public:
  // Stands net on the electrical net this physical net is part of; false when it is part of none.
  Result GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const;
  // Stands it on the first of the net's pins whose kind is in kinds; the walk skips the others.
  Result GetIterPins(IteratorT<IVornPin>& it, BitContainerT<EVornPinType> kinds) const;
  // Stands it on the first of the net's from-tos, in stored order.
  Result GetIterFromTos(IteratorT<IVornFromTo>& it) const;
  // Sets type to whether the net is a signal or a supply.
  Result GetType(EPhysicalNetType& type) const;
};

class HALVEX_API IVornFromTo : public IObjectVorn {
 public:
  // Stands pin on the from-to's first pin; false when it is not in the design.
  Result GetPinFrom(ContainerT<IVornPin>& pin) const;
  // Stands pin on the from-to's second pin; false when it is not in the design.
  Result GetPinTo(ContainerT<IVornPin>& pin) const;
  // Stands net on the physical net the from-to belongs to.
  Result GetParentPhysicalNet(ContainerT<IVornPhysicalNet>& net) const;
};

class HALVEX_API IVornElectricalNet : public IObjectVorn {
 public:
  // Stands it on the first of the net's physical nets, in stored order.
  Result GetIterPhysicalNets(IteratorT<IVornPhysicalNet>& it) const;
  // Stands it on the first of the net's pin pairs whose type is in types.
  Result GetIterPinPairs(IteratorT<IVornPinPair>& it, BitContainerT<EPinPairType, 1> types) const;
  // Stands pair on the differential pair the net is in; false when it is in none.
  Result GetParentDiffPair(ContainerT<IVornDiffPair>& pair) const;
  // Stands cls on the constraint class the net is in; false when it is in none.
  Result GetConstraintClass(ContainerT<IVornConstraintClass>& cls) const;
};

class HALVEX_API IVornPinPair : public IObjectVorn {
 public:
  // Stands pin on the pair's first pin.
  Result GetFirstPin(ContainerT<IVornPin>& pin) const;
  // Stands pin on the pair's second pin.
  Result GetSecondPin(ContainerT<IVornPin>& pin) const;
  // Stands net on the electrical net the pair belongs to.
  Result GetParentElectricalNet(ContainerT<IVornElectricalNet>& net) const;
};

class HALVEX_API IVornDiffPair : public IObjectVorn {
 public:
  // Stands net on the pair's first electrical net.
  Result GetFirstElecNet(ContainerT<IVornElectricalNet>& net) const;
  // Stands net on the pair's second electrical net.
  Result GetSecondElecNet(ContainerT<IVornElectricalNet>& net) const;
};

// The connection. Not copyable; one per client.
class HALVEX_API HalvexPI {
 public:
  // A connection with no design open.
  HalvexPI();
  // Closes the design; every handle into it becomes invalid.
  ~HalvexPI();
  HalvexPI(const HalvexPI&) = delete;
  HalvexPI& operator=(const HalvexPI&) = delete;

  // Opens the design at request.DatabasePath. On failure the previously open
  // design, if any, stays open and LastError() tells why.
  Result OpenHalvex(ProjectData& request);
  // True while a design is open.
  Result IsOpenHalvex() const;
  // Closes the design; every handle into it becomes invalid. False when
  // nothing was open.
  Result CloseHalvex();
  // Refills snapshots (cleared first) with the design's snapshots in order.
  Result GetListSnapshots(ListT<SnapshotInfo>& snapshots) const;
  // The snapshot of exactly that name.
  Result GetSnapshotByName(ContainerT<ISnapshot>& snapshot, const String& name) const;

  // The reason the last OpenHalvex failed, naming the file (and for a
  // description the offending member); empty after a successful open.
  const std::string& LastError() const;

 private:
  std::unique_ptr<detail::Flat> model_;
  std::vector<std::unique_ptr<detail::Flat>> retired_;
  std::string last_error_;
};

}  // namespace Halvex

#endif
