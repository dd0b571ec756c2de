// Read access to the constraint data of a circuit-board design.
//
// Load the library, call GetVORNDataAPI_via_Halvex for an API object, open a
// design with OpenDesign, select a snapshot and configuration with
// SetActiveConfig, then enumerate and look up objects.
//
// Ownership: every object and iterator returned belongs to the caller, who
// destroys it with its Release, before CloseDesign. Nothing else may destroy
// it. An enumeration returns the iterator face (iVORN_Iterator) of an object
// that is at the same time its current element; reach the element by
// dynamic_cast to the element's interface, and release the iterator through
// the element face. The element face changes at every Next; Clone (where it
// exists) keeps an element beyond the step.
//
// Failures come back as null, false, 0, 0.0, a fixed default or empty text as
// each operation says; nothing is thrown across these interfaces. The order of
// the operations in each interface is its binary layout: never reorder them.
#ifndef VORN_VORN_H
#define VORN_VORN_H

#include <cstdint>
#include <string>
#include <vector>

#include "vorn/vorn_export.h"

// Interfaces have no public destructor and cannot be copied.
#define VORN_INTERFACE_BASICS(Name)       \
 protected:                               \
  Name() = default;                       \
  ~Name() = default;                      \
                                          \
 public:                                  \
  Name(const Name&) = delete;             \
  Name& operator=(const Name&) = delete;

class iVORN_SnapShot;
class iVORN_TopBlock;
class iVORN_Component;
class iVORN_Pin;
class iVORN_PNet;
class iVORN_FromTo;
class iVORN_ENet;
class iVORN_PinPair;
class iVORN_DifPair;
class iVORN_Constraint;
class iVORN_ConstraintClass;
class iVORN_NetClassRule;
class iVORN_NoiseRule;
class iVORN_Layer;
class iVORN_LayerRule;

// The iterator face of an enumeration. Released through its element face.
class VORN_INTERFACE iVORN_Iterator {
  VORN_INTERFACE_BASICS(iVORN_Iterator)
  // Moves to the next element; returns IsValid(). Past the end the element
  // face keeps the last element.
  virtual bool Next() = 0;
  // True while the iterator stands on an element; false at once for an empty
  // enumeration.
  virtual bool IsValid() = 0;
};

// The root object. Destroyed only by CloseDesign.
class VORN_INTERFACE iGetVORNDataAPI {
  VORN_INTERFACE_BASICS(iGetVORNDataAPI)
  // Opens the design at a database path, or at the database directory named
  // by a project file (a path ending in ".prj"). False when the path is empty,
  // the project file names no database, or the database cannot be opened.
  virtual bool OpenDesign(const char* path) = 0;
  // Releases the selection, closes the database and destroys this object, in
  // every state. Always true. Release every object first.
  virtual bool CloseDesign() = 0;
  // Snapshot iterator, or null when no design is open. Release it before the
  // next GetIterSnapShots.
  virtual iVORN_Iterator* GetIterSnapShots() = 0;
  // New snapshot of exactly that name, or null (no design open, no such name).
  virtual iVORN_SnapShot* GetSnapShotByName(const char* name) = 0;
  // Selects the active snapshot and configuration for every design-level
  // query; true when both were found.
  virtual bool SetActiveConfig(const char* snapshot, const char* config) = 0;
  // Reserved: always false.
  virtual bool IsReservedFlag() = 0;
  // Reserved: always 0.
  virtual int GetReservedNumber() = 0;
  // Reserved: always empty text; the argument is ignored.
  virtual std::string GetReservedText(intptr_t ignored) = 0;
  // Layer iterator of the active configuration, or null.
  virtual iVORN_Iterator* GetIterLayers() = 0;
  // Physical-net iterator of the active configuration, or null.
  virtual iVORN_Iterator* GetIterPNets() = 0;
  // Electrical-net iterator of the active configuration, or null.
  virtual iVORN_Iterator* GetIterENets() = 0;
  // Differential-pair iterator of the active configuration, or null.
  virtual iVORN_Iterator* GetIterDifPairs() = 0;
  // Component iterator of the active configuration, or null.
  virtual iVORN_Iterator* GetIterComponents() = 0;
  // Iterator over the top-level constraint classes, or null.
  virtual iVORN_Iterator* GetIterConstraintClasses() = 0;
  // Noise-rule iterator, or null.
  virtual iVORN_Iterator* GetIterNoiseRules() = 0;
  // Constant-variable iterator (elements are CHalvex_ConstVariable), or null.
  virtual iVORN_Iterator* GetIterConstVariables() = 0;
  // The layer of exactly that name (the element face of an iterator; its
  // Release frees the iterator), or null; an empty name gives null.
  virtual iVORN_Layer* FindLayer(const char* name) = 0;
  // The electrical net of exactly that name (the element face of an
  // iterator; its Release frees the iterator), or null.
  virtual iVORN_ENet* FindENet(const char* name) = 0;
  // New design-level constraint with that key, or null.
  virtual iVORN_Constraint* GetDesignConstraint(const char* key) = 0;
  // New net class rule of the master scheme found by a "/"-separated path,
  // or null; it reports the path as its name.
  virtual iVORN_NetClassRule* FindNetClassRule(const char* path) = 0;
};

// A named state of the design.
class VORN_INTERFACE iVORN_SnapShot {
  VORN_INTERFACE_BASICS(iVORN_SnapShot)
  // Destroys the snapshot (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The snapshot's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // Iterator over the top-level blocks, never null; release it before this
  // snapshot and before this snapshot's iterator moves on.
  virtual iVORN_Iterator* GetIterTopBlocks() = 0;
  // The current time in seconds since 1970-01-01 UTC.
  virtual int GetTimeStamp() = 0;
};

// A top-level block; only ever the element face of a block iterator.
class VORN_INTERFACE iVORN_TopBlock {
  VORN_INTERFACE_BASICS(iVORN_TopBlock)
  // Destroys the block iterator.
  virtual void Release() = 0;
  // The block's name.
  virtual std::string GetName() = 0;
};

// A placed component.
class VORN_INTERFACE iVORN_Component {
  VORN_INTERFACE_BASICS(iVORN_Component)
  // New independent wrapper on the same component.
  virtual iVORN_Component* Clone() = 0;
  // The 24-bit index; 0 for an invalid component.
  virtual int GetIndex() = 0;
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The reference designator as stored; empty when the database gives none.
  virtual std::string GetName() = 0;
  // The name (a name "?" counts as none), else the first logical component's
  // label, else "$" and the index ("$3").
  virtual std::string GetDisplayName() = 0;
  // Iterator over the component pins (kind 0), or null.
  virtual iVORN_Iterator* GetIterPins() = 0;
  // Number of component pins before the first one that is not valid (all of
  // them in a sound design); 0 when they cannot be listed.
  virtual int GetPinCount() = 0;
  // The first component pin of exactly that name among those GetPinCount
  // counts (the element face of an iterator; its Release frees the
  // iterator), or null; null for a null name.
  virtual iVORN_Pin* FindPin(const char* name) = 0;
  // Discrete type 0..6: 0 when the design has no "DSN_DISCRETES", else the
  // type of the longest of its prefixes that begins the name, 1 (IC) when
  // none does. A component without a name (or named "?") gets
  // GetPartNumberType() instead, with or without DSN_DISCRETES.
  virtual int GetDiscreteType() = 0;
  // Discrete type 1..4 by the "Part Number" attribute; 1 by default.
  virtual int GetPartNumberType() = 0;
  // "VALUE", else "DEF_VALUE", as a number (engineering letters read); 0.0
  // when neither gives one.
  virtual double GetComponentValue() = 0;
  // Reserved: always empty text.
  virtual std::string GetReservedText1() = 0;
  // "PART_MODEL" as text; empty when missing or unreadable.
  virtual std::string GetPartModel() = 0;
  // Reserved: always empty text.
  virtual std::string GetReservedText2() = 0;
  // "PART_TECH" as text; empty when missing or unreadable.
  virtual std::string GetPartTech() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
  // Reserved: always false.
  virtual bool IsReservedFlag1() = 0;
  // Reserved: always false.
  virtual bool IsReservedFlag2() = 0;
  // Reserved: always false.
  virtual bool IsReservedFlag3() = 0;
  // Reserved: always 0; the argument is ignored.
  virtual int GetReservedValue1(intptr_t ignored) = 0;
  // Reserved: always false.
  virtual bool IsReservedFlag4() = 0;
  // Reserved: always 0; the arguments are ignored.
  virtual int GetReservedValue2(intptr_t ignored1, intptr_t ignored2) = 0;
  // Reserved: always false; the argument is ignored.
  virtual bool IsReservedFlag5(intptr_t ignored) = 0;
  // Reserved: always false; the argument is ignored.
  virtual bool IsReservedFlag6(intptr_t ignored) = 0;
  // Reserved: always false; the argument is ignored.
  virtual bool IsReservedFlag7(intptr_t ignored) = 0;
  // Reserved: always 0; the pin is ignored.
  virtual int GetPinReservedValue(iVORN_Pin* ignored) = 0;
};

// A pin of a component or a special pin.
class VORN_INTERFACE iVORN_Pin {
  VORN_INTERFACE_BASICS(iVORN_Pin)
  // The 24-bit index; 0 for an invalid pin.
  virtual int GetIndex() = 0;
  // New independent wrapper on the same pin.
  virtual iVORN_Pin* Clone() = 0;
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The pin's name as stored; empty when the database gives none.
  virtual std::string GetName() = 0;
  // The name (a name "?" counts as none); else, for a component pin, its
  // logical pin's name or "$" and the index; else empty.
  virtual std::string GetDisplayName() = 0;
  // True for pin kind 0.
  virtual bool IsComponentPin() = 0;
  // True for pin kinds 1 to 5.
  virtual bool IsSpecialPin() = 0;
  // Direction code 0..9; 0 when unknown.
  virtual int GetPinDirection() = 0;
  // Pin-group role 0..2 ("S", "L", "T"); 0 by default.
  virtual int GetAssignPinGroup() = 0;
  // The component's GetPinReservedValue for this pin: 0.
  virtual int GetReservedValue() = 0;
  // The direction's short word ("o", "oc", "oe", "bi", "tri", "i") or empty.
  virtual std::string GetPinDirectionText() = 0;
  // Iterator over the pins listed under this pin (kinds 0 to 10), or null.
  virtual iVORN_Iterator* GetIterPins() = 0;
  // Special-pin kind 0..3.
  virtual int GetSpecialPinKind() = 0;
  // True when the pin has a parent pin.
  virtual bool HasParentPin() = 0;
  // New parent pin, or null.
  virtual iVORN_Pin* GetParentPin() = 0;
  // New physical net of the pin, or null.
  virtual iVORN_PNet* GetParentPNet() = 0;
  // New component of the pin, or null.
  virtual iVORN_Component* GetParentComponent() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// A physical net.
class VORN_INTERFACE iVORN_PNet {
  VORN_INTERFACE_BASICS(iVORN_PNet)
  // New independent wrapper on the same net.
  virtual iVORN_PNet* Clone() = 0;
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The net's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // New electrical net this net belongs to, or null.
  virtual iVORN_ENet* GetParentENet() = 0;
  // Iterator over the net's component pins (kind 0), or null.
  virtual iVORN_Iterator* GetIterPins() = 0;
  // Iterator over the net's pins of kinds 0 to 10, or null.
  virtual iVORN_Iterator* GetIterAllPins() = 0;
  // Order type 0..4 by the "ORDER_TYPE" word; 0 by default.
  virtual int GetOrderType() = 0;
  // Iterator over the net's from-tos, or null.
  virtual iVORN_Iterator* GetIterFromTos() = 0;
  // True when the net's database type is 1.
  virtual bool IsNetType1() = 0;
  // "SUPPLY_VOLTAGE" as a number; 0.0 when missing or unreadable.
  virtual double GetSupplyVoltage() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
  // Reserved: always 0.
  virtual int GetReservedValue() = 0;
  // New net class rule named by "PCLASS" (else "(Default)"), or null.
  virtual iVORN_NetClassRule* GetNetClassRule() = 0;
};

// A from-to of a physical net; only ever the element face of an iterator.
class VORN_INTERFACE iVORN_FromTo {
  VORN_INTERFACE_BASICS(iVORN_FromTo)
  // Destroys the from-to iterator.
  virtual void Release() = 0;
  // The from-to's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // New start pin, or null.
  virtual iVORN_Pin* GetPinFrom() = 0;
  // New end pin, or null.
  virtual iVORN_Pin* GetPinTo() = 0;
  // New physical net, or null.
  virtual iVORN_PNet* GetParentPNet() = 0;
  // "FT_LAYER" as text; empty when missing.
  virtual std::string GetLayerName() = 0;
  // The layer of that name as FindLayer gives it, or null.
  virtual iVORN_Layer* GetLayer() = 0;
  // "FT_TRACE_WIDTH" in metres; 0.0 when missing.
  virtual double GetTraceWidth() = 0;
  // "FT_IMPEDANCE" in ohms; 1.0 when missing.
  virtual double GetImpedance() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// An electrical net.
class VORN_INTERFACE iVORN_ENet {
  VORN_INTERFACE_BASICS(iVORN_ENet)
  // New independent wrapper on the same net.
  virtual iVORN_ENet* Clone() = 0;
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The net's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // Iterator over the net's physical nets, or null.
  virtual iVORN_Iterator* GetIterPNets() = 0;
  // Iterator over the net's own pin pairs (type 0), or null.
  virtual iVORN_Iterator* GetIterPinPairs() = 0;
  // New differential pair the net belongs to, or null.
  virtual iVORN_DifPair* GetParentDifPair() = 0;
  // True when the net belongs to a differential pair.
  virtual bool IsInDifPair() = 0;
  // IsNetType1 of the net's first physical net; false when it has none.
  virtual bool IsFirstPNetType1() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
  // The constraint class's names from the top, joined by "/"; empty when none.
  virtual std::string GetConstraintClassName() = 0;
  // The net's constraint class (the element face of an iterator; its Release
  // frees the iterator), or null.
  virtual iVORN_ConstraintClass* GetConstraintClass() = 0;
  // New net class rule named by "PCLASS" (else "(Default)"), or null.
  virtual iVORN_NetClassRule* GetNetClassRule() = 0;
};

// A pin pair of an electrical net.
class VORN_INTERFACE iVORN_PinPair {
  VORN_INTERFACE_BASICS(iVORN_PinPair)
  // Destroys the pin-pair iterator.
  virtual void Release() = 0;
  // The pin pair's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // New first pin, or null.
  virtual iVORN_Pin* GetFirstPin() = 0;
  // New second pin, or null.
  virtual iVORN_Pin* GetSecondPin() = 0;
  // New electrical net of the pair, or null.
  virtual iVORN_ENet* GetParentENet() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// A differential pair of electrical nets.
class VORN_INTERFACE iVORN_DifPair {
  VORN_INTERFACE_BASICS(iVORN_DifPair)
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The pair's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // New first net, or null.
  virtual iVORN_ENet* GetFirstENet() = 0;
  // New second net, or null.
  virtual iVORN_ENet* GetSecondENet() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// One constraint value.
class VORN_INTERFACE iVORN_Constraint {
  VORN_INTERFACE_BASICS(iVORN_Constraint)
  // Destroys the constraint.
  virtual void Release() = 0;
  // The constraint's key.
  virtual std::string GetName() = 0;
  // The value as text, as the database renders it; empty when it cannot.
  virtual std::string GetValueText() = 0;
  // The value's double member (0.0 unless the value has one).
  virtual double GetValueDouble() = 0;
  // The value's integer member (0 unless the value has one).
  virtual int GetValueInt() = 0;
  // Appends the value or values, as doubles, to the caller's array.
  virtual void AppendValues(std::vector<double>& values) = 0;
};

// A constraint class of the class tree.
class VORN_INTERFACE iVORN_ConstraintClass {
  VORN_INTERFACE_BASICS(iVORN_ConstraintClass)
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The class's own name.
  virtual std::string GetName() = 0;
  // The names from the top-level class down to this one, joined by "/".
  virtual std::string GetFullName() = 0;
  // New parent class, or null for a top-level class.
  virtual iVORN_ConstraintClass* GetParentConstraintClass() = 0;
  // Iterator over the child classes, or null.
  virtual iVORN_Iterator* GetIterChildConstraintClasses() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// A rule of the master scheme's net-class rule tree.
class VORN_INTERFACE iVORN_NetClassRule {
  VORN_INTERFACE_BASICS(iVORN_NetClassRule)
  // Destroys the rule.
  virtual void Release() = 0;
  // The path the rule was found by, as given.
  virtual std::string GetName() = 0;
  // Iterator over the rule's layer rules, or null.
  virtual iVORN_Iterator* GetIterLayerRules() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// A crosstalk rule between two nets or two classes.
class VORN_INTERFACE iVORN_NoiseRule {
  VORN_INTERFACE_BASICS(iVORN_NoiseRule)
  // Destroys the noise-rule iterator.
  virtual void Release() = 0;
  // True when "PR_TYPE" is "Net-Net".
  virtual bool IsNetToNet() = 0;
  // True when "PR_TYPE" is "Class-Class".
  virtual bool IsClassToClass() = 0;
  // "PR_FROM_OBJ" as text; empty when missing or unreadable.
  virtual std::string GetFromObject() = 0;
  // "PR_TO_OBJ" as text; empty when missing or unreadable.
  virtual std::string GetToObject() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// A design constant variable; the element face of GetIterConstVariables.
class VORN_INTERFACE CHalvex_ConstVariable {
  VORN_INTERFACE_BASICS(CHalvex_ConstVariable)
  // Destroys the variable iterator.
  virtual void Release() = 0;
  // The variable's name.
  virtual std::string GetName() = 0;
  // True when the variable's type is 0, or cannot be read.
  virtual bool IsVarType0() = 0;
  // The value as text; empty when it cannot be read.
  virtual std::string GetValue() = 0;
};

// A layer of the stackup.
class VORN_INTERFACE iVORN_Layer {
  VORN_INTERFACE_BASICS(iVORN_Layer)
  // Destroys the wrapper (for an iterator's element face, the iterator).
  virtual void Release() = 0;
  // The layer's name; empty when the database gives none.
  virtual std::string GetName() = 0;
  // True when the layer's type is 0.
  virtual bool IsConductor() = 0;
  // True for a conductor whose "LAYER_USAGE" exists and is not "Signal".
  virtual bool IsPlane() = 0;
  // True for a conductor described "Plating" or a dielectric described "Soldermask".
  virtual bool IsPlatingOrSoldermask() = 0;
  // The negation of IsConductor.
  virtual bool IsDielectric() = 0;
  // True when "LAYER_ENABLED" is missing or non-zero.
  virtual bool IsEnabled() = 0;
  // The layer number; 0 when unset.
  virtual int GetLayerNumber() = 0;
  // The metallic layer number; 0 when unset.
  virtual int GetMetallicLayerNumber() = 0;
  // "DIELCONST"; 4.3 when missing.
  virtual double GetDielectricConstant() = 0;
  // "BULK_RES" in ohm metres; 1.724e-8 when missing or not positive.
  virtual double GetBulkResistivity() = 0;
  // "HEIGHT" in metres; a default by kind when missing or not positive.
  virtual double GetThickness() = 0;
  // "TRACE_WIDTH" in metres; 0.0001524 when missing or not positive.
  virtual double GetTraceWidth() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
};

// The part of a net class rule that applies to one layer.
class VORN_INTERFACE iVORN_LayerRule {
  VORN_INTERFACE_BASICS(iVORN_LayerRule)
  // Destroys the layer-rule iterator.
  virtual void Release() = 0;
  // New constraint with that key, or null.
  virtual iVORN_Constraint* GetConstraint(const char* key) = 0;
  // The layer index; 0 when unset.
  virtual int GetLayerIndex() = 0;
  // The name of the rule's layer; empty when it has none.
  virtual std::string GetParentLayerName() = 0;
  // New standalone layer of the rule, or null.
  virtual iVORN_Layer* GetParentLayer() = 0;
  // "TYP_TRACE_WIDTH" in metres; 1.0 when missing.
  virtual double GetTypTraceWidth() = 0;
  // "TYP_IMPEDANCE" in ohms; 1.0 when missing.
  virtual double GetTypImpedance() = 0;
  // True when "ROUTE" is missing or non-zero.
  virtual bool IsRoutable() = 0;
};

#undef VORN_INTERFACE_BASICS

// Makes a new, independent API object with its own database connection, or
// null when it cannot be allocated. Destroy it with CloseDesign.
extern "C" VORN_API iGetVORNDataAPI* GetVORNDataAPI_via_Halvex();

// The type of the entry, for hosts that look it up at run time.
typedef iGetVORNDataAPI* (*GetVORNDataAPI_via_Halvex_t)();

#endif
