// What the reader keeps of an IPC-2581 file: the design's own data (names,
// references, values as their text), nothing of its geometry. The mapping
// (ipc_map.cc) turns it into the database's objects.
#ifndef VORN_IPC2581_IPC_MODEL_H
#define VORN_IPC2581_IPC_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ipc_warnings.h"

namespace vorn_ipc {

struct Impedance {
  std::optional<std::string> value, tolPlus, tolMinus;
  bool tolPercent = false;
  bool differential = false;  // an EdgeCoupled or BroadsideCoupled child
  Place place;
};

// A named set of properties in the header, which layers and nets refer to by id.
struct PropertySet {
  std::optional<std::string> material;  // General[@type="MATERIAL"], the first Property@text
  std::optional<std::string> dielectricConstant, lossTangent;  // the first Property@value
  std::optional<Impedance> impedance;  // the first that gives a value
};

struct PropertySetRefs {
  std::vector<std::string> ids;
  std::vector<Place> places;
};

struct LayerDef {
  std::string function;
  PropertySetRefs propertySets;
  Place place;
};

struct StackupLayer {
  std::string layer;  // layerOrGroupRef
  std::optional<std::string> thickness, sequence;
  PropertySetRefs propertySets;
  Place place;
};

struct StackupGroup {
  std::string name;
  std::optional<std::string> thickness;
  std::vector<StackupLayer> layers;
};

struct Stackup {
  std::string name;
  std::optional<std::string> overallThickness;
  std::vector<StackupGroup> groups;
  Place place;
};

struct PackagePin {
  std::string number;
  bool mechanical = false;
  std::string mountType;
};

struct Package {
  std::vector<PackagePin> pins;
};

struct Component {
  std::string refDes, packageRef, mountType;
  Place place;
};

// A net as one source names it.
struct NetSource {
  std::string name;
  std::optional<std::string> netPair;
  PropertySetRefs propertySets;
  Place place;
};

struct PinRef {
  uint32_t net = 0;  // index into its source's nets
  std::string component, pin;
  Place place;
};

// (a) LogicalNet, (b) LayerFeature/Set, (c) Step/PadStack.
struct NetList {
  std::vector<NetSource> nets;
  std::unordered_map<std::string, uint32_t> byName;
  std::vector<PinRef> pins;
};

struct Document {
  std::string revision;
  Place rootPlace;
  std::optional<std::string> units;
  Place unitsPlace;
  std::unordered_map<std::string, PropertySet> propertySets;
  std::vector<std::string> layerOrder;
  std::unordered_map<std::string, LayerDef> layers;
  std::vector<Stackup> stackups;
  std::vector<std::string> stepStackupRefs;  // each Step's stackupRef, empty when none
  std::unordered_map<std::string, Package> packages;
  std::vector<Component> components;
  NetList netSources[3];
};

}  // namespace vorn_ipc

#endif
