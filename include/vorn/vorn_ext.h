// Extensions to the interfaces of vorn.h, reached by dynamic_cast from the
// objects vorn.h hands out; vorn.h itself and its binary layout stay as they
// are, so a host built against vorn.h alone keeps working.
//
//   iVORN_ENet* net = ...;
//   if (auto* own = dynamic_cast<iVORN_OwnConstraints*>(net)) {
//     for (int i = 0; i < own->GetOwnConstraintCount(); ++i) {
//       iVORN_Constraint* c = own->GetOwnConstraint(i);
//       ...  // c->GetName(), c->GetValueText(), and its value type:
//       dynamic_cast<iVORN_ConstraintType*>(c)->GetValueType();
//       c->Release();
//     }
//   }
//
// Ownership and failures are as in vorn.h: what is returned new belongs to
// the caller and is released before CloseDesign; nothing is thrown.
#ifndef VORN_VORN_EXT_H
#define VORN_VORN_EXT_H

#include <string>

#include "vorn/vorn.h"

#define VORN_EXT_BASICS(Name)             \
 protected:                               \
  Name() = default;                       \
  ~Name() = default;                      \
                                          \
 public:                                  \
  Name(const Name&) = delete;             \
  Name& operator=(const Name&) = delete;

// The constraints stored on one object, every key whether the key tables know
// it or not. Every object with a GetConstraint operation has this face; so
// does the API object, for the design constraints of the active configuration.
class VORN_INTERFACE iVORN_OwnConstraints {
  VORN_EXT_BASICS(iVORN_OwnConstraints)
  // The number of constraints stored on the object; 0 when it has none, when
  // it is not a valid object, or (API object) when nothing is selected.
  virtual int GetOwnConstraintCount() = 0;
  // New constraint at position 0 to count - 1, in stored order (the same for
  // every call and every open of the same design), or null for a position
  // out of range. A key stored twice is listed twice.
  virtual iVORN_Constraint* GetOwnConstraint(int position) = 0;
};

// The value type of a constraint. Every iVORN_Constraint has this face.
class VORN_INTERFACE iVORN_ConstraintType {
  VORN_EXT_BASICS(iVORN_ConstraintType)
  // The value-type code: 0 none, 1 integer, 2 double, 3 text, 4 integer list,
  // 5 double list, 6 other; 0 when the value cannot be read.
  virtual int GetValueType() = 0;
};

// The configurations of a snapshot. Every iVORN_SnapShot has this face.
class VORN_INTERFACE iVORN_SnapShotConfigs {
  VORN_EXT_BASICS(iVORN_SnapShotConfigs)
  // The number of configurations of the snapshot; 0 when it has none.
  virtual int GetConfigCount() = 0;
  // The name of the configuration at position 0 to count - 1, in stored
  // order, as SetActiveConfig takes it; empty for a position out of range.
  virtual std::string GetConfigName(int position) = 0;
};

// The paths of the net class rules of the master scheme, for FindNetClassRule:
// every rule, also those no net names. The API object has this face.
class VORN_INTERFACE iVORN_NetClassRuleList {
  VORN_EXT_BASICS(iVORN_NetClassRuleList)
  // The number of rules of the active configuration's master scheme; 0 when
  // nothing is selected or it has none.
  virtual int GetNetClassRuleCount() = 0;
  // The path of the rule at position 0 to count - 1: the names from its
  // top-level rule down, joined by "/", parents before their children, in
  // stored order; a path met again is listed once. Empty out of range.
  virtual std::string GetNetClassRulePath(int position) = 0;
};

// A pin's kind as the database stores it. Every iVORN_Pin has this face.
class VORN_INTERFACE iVORN_PinKind {
  VORN_EXT_BASICS(iVORN_PinKind)
  // 0 component pin; 1 test point, 2 via, 3 mounting hole, 4 virtual pin,
  // 5 connector contact, 6 net tie, 7 to 10 reserved (any other number the
  // database holds is given as it is); -1 when the kind cannot be read.
  virtual int GetPinKind() = 0;
};

// A component's pins of every kind, counted by kind: GetIterPins and
// GetPinCount see kind 0 only, so mounting holes and the component's other
// special pins are found here. Every iVORN_Component has this face.
class VORN_INTERFACE iVORN_ComponentPinKinds {
  VORN_EXT_BASICS(iVORN_ComponentPinKinds)
  // The number of the component's pins of that kind (0 is GetPinCount; 1 to
  // 10 as iVORN_PinKind names them); 0 for any other kind, or when the pins
  // cannot be listed.
  virtual int GetPinCountOfKind(int kind) = 0;
};

// Why an open failed. The API object has this face.
class VORN_INTERFACE iVORN_OpenStatus {
  VORN_EXT_BASICS(iVORN_OpenStatus)
  // One line saying why the last OpenDesign of this API object failed: what
  // is wrong with a project file that yields no database directory, else the
  // database's own reason, naming the file (for a description, the offending
  // member); empty before the first OpenDesign and after one that succeeded.
  virtual std::string GetOpenError() = 0;
};

// Writing a design database from a design's source files. The API object has
// this face; it works whether a design is open or not and leaves the open
// one as it is.
class VORN_INTERFACE iVORN_DesignImport {
  VORN_EXT_BASICS(iVORN_DesignImport)
  // Writes outputDir/design.db and its image design.vimg (creating the
  // directory if needed) from a design description (JSON), a KiCad board
  // (.kicad_pcb, with the .kicad_pro beside it) or an IPC-2581 file, each
  // recognised by its content first and its name second. An existing
  // design.db is replaced only with force. Nothing is written unless the
  // whole input reads; the database appears complete or not at all. False on
  // failure, with the reason in GetImportError.
  virtual bool ImportDesign(const char* input, const char* outputDir, bool force) = 0;
  // One line saying why the last ImportDesign failed, naming the file (for a
  // malformed file "FILE:LINE:COLUMN: reason"); empty before the first
  // ImportDesign and after one that succeeded.
  virtual std::string GetImportError() = 0;
  // The number of warnings of the last ImportDesign: what it imported with a
  // compromise or could not use; 0 after a failure.
  virtual int GetImportWarningCount() = 0;
  // The warning at position 0 to count - 1, one line each, in the order met;
  // empty for a position out of range.
  virtual std::string GetImportWarning(int position) = 0;
  // How many rows of one kind the last successful ImportDesign wrote, over
  // every snapshot and configuration: kind is "components", "pins", "nets",
  // "classes", "layers" or "pairs"; 0 after a failure, -1 for another kind.
  virtual long long GetImportCount(const char* kind) = 0;
};

#undef VORN_EXT_BASICS

#endif
