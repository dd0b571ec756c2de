/*
 * Turns a parsed IPC-2581 Document into a design model with one snapshot and one configuration. A
 * Mapper first collects layers, components with their pins, and nets into flat vectors, then
 * derives pairs and impedances from the nets, and last writes everything out through a
 * DesignBuilder. The vectors refer to each other by position, and the written ids are those
 * positions plus one, so the steps run in a fixed order and the entries stay where they are once
 * collected. References that lead nowhere and malformed numbers become warnings and are left out,
 * while a document that yields no components, nets or layers is refused.
 */
#include "ipc_map.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "ipc_numbers.h"

namespace vorn_ipc {

namespace {

using Halvex::ConstraintValue;
using Halvex::DesignBuilder;
using Halvex::ObjectHead;
using Halvex::Ref;

// Names the net class, the rule of the master scheme and each PCLASS value. The ENets refer to the
// class by this same text, so these uses must change together.
const char* const kDefaultRule = "(Default)";
// Written unchanged as DSN_DISCRETES for every design; nothing in it is derived from the
// components.
const char* const kDiscretes =
    "RESISTOR=R,RN,RR,RV;CAPACITOR=C;INDUCTOR=L,FB;CONNECTOR=J,P,CN,CON,X;DIODE=D,LED;IC=U,IC";

// The head of a named object. Emit passes indexes that start at 1; the design object, which has no
// name, builds its head by hand with false in the first field.
ObjectHead Head(std::string_view name, uint32_t index) { return ObjectHead{true, name, index, 0}; }

// Constraints of the object added last, numbered in order.
class Values {
 public:
  // Use one instance for all the constraints of an object, before the next object is added: the
  // count restarts at 1 with each instance, so a second one for the same object would repeat
  // numbers.
  explicit Values(DesignBuilder& b) : b_(b) {}
  void Text(const char* key, std::string_view text) {
    ConstraintValue v;
    v.code = 3;
    // The codes 3, 2 and 1 in these methods are the text, double and integer codes that
    // GetValueType reports; each goes with the one value field set beside it.
    v.text = text;
    b_.Constraint(key, ++n_, 0, v);
  }
  void Double(const char* key, double d) {
    ConstraintValue v;
    v.code = 2;
    v.doubleValue = d;
    b_.Constraint(key, ++n_, 0, v);
  }
  void Int(const char* key, int32_t i) {
    ConstraintValue v;
    v.code = 1;
    v.intValue = i;
    b_.Constraint(key, ++n_, 0, v);
  }
  // Lengths are whole nanometres held in doubles, as the KiCad import writes them.
  void Length(const char* key, const std::optional<int64_t>& nm) {
    // An absent length writes nothing and takes no number, so the numbering has no gaps.
    if (nm) Double(key, static_cast<double>(*nm));
  }

 private:
  DesignBuilder& b_;
  uint32_t n_ = 0;
};

// How one layer function is imported: conductor or dielectric, and the word stored for it.
struct LayerKind {
  const char* function;
  bool conductor;
  const char* word;  // LAYER_USAGE of a conductor, LAYER_DESC of a dielectric
};

const LayerKind kLayerKinds[] = {
    {"CONDUCTOR", true, "Signal"},     {"SIGNAL", true, "Signal"},      {"PLANE", true, "Plane"},
    {"MIXED", true, "Mixed"},          {"CONDFOIL", true, "Signal"},    {"CONDFILM", true, "Signal"},
    {"DIELCORE", false, "Substrate"},  {"DIELPREG", false, "Substrate"}, {"DIELBASE", false, "Substrate"},
    {"DIELBONDPLY", false, "Substrate"}, {"DIELADHV", false, "Adhesive"}, {"DIELCOVERLAY", false, "Cover Layer"},
    {"STIFFENER", false, "Stiffener"}, {"SOLDERMASK", false, "Soldermask"}, {"COATINGNONCOND", false, "Soldermask"},
};

// Exact, case-sensitive lookup. Null means the layer is not imported. The result points into the
// static table, so an OutLayer can keep it.
const LayerKind* KindOf(const std::string& function) {
  for (const LayerKind& k : kLayerKinds)
    if (function == k.function) return &k;
  return nullptr;
}

// A layer to be written, in board order. Its height is in nanometres, and the two dielectric
// values stay empty for a conductor.
struct OutLayer {
  std::string name;
  const LayerKind* kind = nullptr;
  std::optional<int64_t> height;
  std::optional<std::string> material;
  std::optional<double> dielectricConstant, lossTangent;
};

struct OutPin {
  std::string number;
  bool mechanical = false;
  // Position in nets_, or -1 for none; the signed 64-bit type holds every 32-bit position beside
  // the -1.
  int64_t net = -1;
};

// A component whose pins are one unbroken run in pins_, from firstPin up to the firstPin of the
// next component. The package is null when packageRef names none, and the run is then empty. Both
// pointers lead into the Document, which must outlive them.
struct OutComponent {
  std::string name;
  const Component* source = nullptr;
  const Package* package = nullptr;
  uint32_t firstPin = 0;  // ordinal of its first pin among all pins
  std::unordered_map<std::string, uint32_t> pinByNumber;
};

// A net merged by name from the three net sources; pair is a position in pairs_, or -1.
struct OutNet {
  std::string name;
  const NetSource* logical = nullptr;  // its LogicalNet, when one names it
  std::vector<uint32_t> pins;          // ordinals, in the order they joined
  int64_t pair = -1;
};

// Two nets by their positions in nets_. An inferred pair has its positive net first; one made from
// netPair has its nets in the order of nets_.
struct OutPair {
  std::string name;
  uint32_t first = 0, second = 0;
  bool inferred = false;
  std::optional<double> impedance, tolerance;
};

// Serves one Run: the vectors start empty and each step appends to them or fills in what earlier
// steps left.
class Mapper {
 public:
  Mapper(const Document& doc, Warnings& w) : doc_(doc), w_(w) {}
  void Run(const std::string& snapshot, Halvex::DesignModel& out);

 private:
  void Units();
  std::optional<int64_t> Length(const std::optional<std::string>& text, const Place& place, const char* what);
  std::optional<double> Double(const std::optional<std::string>& text, const Place& place, const char* what);
  std::vector<const PropertySet*> PropertySetsOf(const PropertySetRefs& refs);
  void Layers();
  void StackupLayers(const Stackup& stackup, const StackupGroup& group);
  void Components();
  void Nets();
  void Pairs();
  void Impedances();
  void Emit(const std::string& snapshot, Halvex::DesignModel& out);

  const Document& doc_;
  Warnings& w_;
  // Stays empty when the units are missing or unknown, which makes Length return nothing for every
  // length.
  std::optional<int64_t> nmPerUnit_;
  std::vector<OutLayer> layers_;
  std::optional<int64_t> boardThickness_;
  std::vector<OutComponent> comps_;
  std::vector<OutPin> pins_;
  std::unordered_map<std::string, size_t> compByRefDes_;  // a refDes -> its first component
  std::vector<OutNet> nets_;
  std::unordered_map<std::string, uint32_t> netByName_;
  std::vector<OutPair> pairs_;
  struct NetValues {
    std::optional<double> impedance, tolerance;
  };
  // Parallel to nets_. Emit reads it by net position without a check, so Impedances must have
  // sized it first, even when no net has an impedance.
  std::vector<NetValues> netValues_;
};

void Mapper::Units() {
  if (!doc_.units) {
    w_.Add("units", Place(), "no CadHeader@units: no length is imported");
    return;
  }
  nmPerUnit_ = NanometresPerUnit(*doc_.units);
  if (!nmPerUnit_)
    w_.Add("units", doc_.unitsPlace, "units \"" + *doc_.units + "\" are not INCH, MILLIMETER or MICRON: no length is imported");
}

// Missing text and unknown units give nothing without a warning, since Units has already reported
// the latter once; text that is present but unusable is reported here.
std::optional<int64_t> Mapper::Length(const std::optional<std::string>& text, const Place& place, const char* what) {
  if (!text || !nmPerUnit_) return std::nullopt;
  const auto nm = LengthNm(*text, *nmPerUnit_);
  if (!nm) w_.Add("bad number", place, std::string(what) + " \"" + *text + "\" is no length in range; left out");
  return nm;
}

std::optional<double> Mapper::Double(const std::optional<std::string>& text, const Place& place, const char* what) {
  if (!text) return std::nullopt;
  const auto d = Number(*text);
  if (!d) w_.Add("bad number", place, std::string(what) + " \"" + *text + "\" is no number; left out");
  return d;
}

// Keeps the order of the references, which matters because the callers let the first set that has
// a value win. The places run parallel to the ids.
std::vector<const PropertySet*> Mapper::PropertySetsOf(const PropertySetRefs& refs) {
  std::vector<const PropertySet*> propertySets;
  for (size_t i = 0; i < refs.ids.size(); ++i) {
    const auto found = doc_.propertySets.find(refs.ids[i]);
    if (found == doc_.propertySets.end()) w_.Add("unknown spec", refs.places[i], "SpecRef \"" + refs.ids[i] + "\" names no Spec");
    else propertySets.push_back(&found->second);
  }
  return propertySets;
}

// The first Step reference that resolves decides, and within a Stackup its own name is tried
// before those of its groups. If none resolves, the first Stackup of the file is taken; where no
// group was named, the first group of the chosen Stackup is.
void Mapper::Layers() {
  const Stackup* stackup = nullptr;
  const StackupGroup* group = nullptr;
  for (const std::string& ref : doc_.stepStackupRefs) {
    if (ref.empty()) continue;
    for (const Stackup& s : doc_.stackups) {
      if (s.name == ref) {
        stackup = &s;
        break;
      }
      for (const StackupGroup& g : s.groups)
        if (g.name == ref) {
          stackup = &s;
          group = &g;
          break;
        }
      // The break in the group loop leaves that loop alone, so this one is needed to stop at the
      // Stackup just found.
      if (stackup != nullptr) break;
    }
    if (stackup != nullptr) break;
    w_.Add("unknown stackup", Place(), "Step@stackupRef \"" + ref + "\" names no Stackup or StackupGroup");
  }
  if (stackup == nullptr && !doc_.stackups.empty()) stackup = &doc_.stackups.front();
  if (stackup != nullptr && group == nullptr) {
    if (stackup->groups.empty()) {
      w_.Add("empty stackup", stackup->place, "Stackup \"" + stackup->name + "\" has no StackupGroup");
    } else {
      group = &stackup->groups.front();
    }
  }
  if (group != nullptr) {
    // The group's own thickness goes before the overall one. If it is present but malformed, the
    // board gets no thickness; the overall one is not tried.
    boardThickness_ = group->thickness ? Length(group->thickness, stackup->place, "StackupGroup@thickness")
                                       : Length(stackup->overallThickness, stackup->place, "Stackup@overallThickness");
    StackupLayers(*stackup, *group);
    return;
  }
  if (stackup != nullptr) boardThickness_ = Length(stackup->overallThickness, stackup->place, "Stackup@overallThickness");
  // No stackup to follow: the conductor layers alone, in the order CadData lists them.
  bool any = false;
  for (const std::string& name : doc_.layerOrder) {
    // Relies on every name in layerOrder being a key of layers; at would throw otherwise.
    const LayerDef& def = doc_.layers.at(name);
    const LayerKind* kind = KindOf(def.function);
    if (kind == nullptr || !kind->conductor) continue;
    OutLayer l;
    l.name = name;
    l.kind = kind;
    for (const PropertySet* s : PropertySetsOf(def.propertySets))
      if (!l.material && s->material) l.material = s->material;
    layers_.push_back(std::move(l));
    any = true;
  }
  if (any) w_.Add("no stackup", Place(), "no stackup: only the conductor layers are imported, without thicknesses");
}

// Appends the layers of one group to layers_, in sequence order if every layer has a numeric
// sequence, else in file order.
void Mapper::StackupLayers(const Stackup& stackup, const StackupGroup& group) {
  std::vector<const StackupLayer*> order;
  for (const StackupLayer& l : group.layers) order.push_back(&l);
  std::vector<double> sequence;
  bool numbered = true;
  bool anyNumber = false;
  for (const StackupLayer* l : order) {
    const auto n = l->sequence ? Number(*l->sequence) : std::nullopt;
    anyNumber = anyNumber || n.has_value();
    numbered = numbered && n.has_value();
    // The 0 is a placeholder that keeps sequence parallel to order. It takes no part in sorting,
    // because a missing number also clears numbered.
    sequence.push_back(n.value_or(0));
  }
  if (numbered) {
    std::vector<size_t> idx(order.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    // Sorts positions, not layers, so that sequence can still be looked up by the old position.
    // Stability keeps equal numbers in file order: sequences 3, 1, 1 give the positions 1, 2, 0.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return sequence[a] < sequence[b]; });
    std::vector<const StackupLayer*> sorted;
    for (size_t i : idx) sorted.push_back(order[i]);
    order.swap(sorted);
  } else if (anyNumber) {
    // A group with no numbers at all is taken in file order without a warning; only a mixture is
    // reported.
    w_.Add("sequence", stackup.place,
           "not every StackupLayer of \"" + group.name + "\" has a numeric sequence: the layers stay in file order");
  }
  std::unordered_set<std::string> seen;
  for (const StackupLayer* sl : order) {
    const auto def = doc_.layers.find(sl->layer);
    if (def == doc_.layers.end()) {
      w_.Add("unknown layer", sl->place, "StackupLayer@layerOrGroupRef \"" + sl->layer + "\" names no Layer");
      continue;
    }
    const LayerKind* kind = KindOf(def->second.function);
    if (kind == nullptr) continue;  // silk screen, paste, documentation: no part of the board's body
    // Comes after the kind check, so a layer that is not imported can repeat without a warning.
    if (!seen.insert(sl->layer).second) {
      w_.Add("repeated layer", sl->place, "layer \"" + sl->layer + "\" is in the stackup again; the first counts");
      continue;
    }
    OutLayer l;
    l.name = sl->layer;
    l.kind = kind;
    l.height = Length(sl->thickness, sl->place, "StackupLayer@thickness");
    // The sets of the StackupLayer come before those of the Layer, so a value given in the stackup
    // overrides the general one.
    std::vector<const PropertySet*> propertySets = PropertySetsOf(sl->propertySets);
    for (const PropertySet* s : PropertySetsOf(def->second.propertySets)) propertySets.push_back(s);
    for (const PropertySet* s : propertySets) {
      if (!l.material && s->material) l.material = s->material;
      if (kind->conductor) continue;
      // A malformed number leaves the field empty, so a later set can still supply it.
      if (!l.dielectricConstant && s->dielectricConstant)
        l.dielectricConstant = Double(s->dielectricConstant, sl->place, "the dielectric constant");
      if (!l.lossTangent && s->lossTangent) l.lossTangent = Double(s->lossTangent, sl->place, "the loss tangent");
    }
    layers_.push_back(std::move(l));
  }
}

// The component's own mountType decides if it is SMT or THMT; otherwise the package pins do. One
// through-hole pin settles it at once, then press-fit goes before surface mount, and "smd" needs
// every pin to be surface mounted. An empty result means undecided, and Emit then writes no
// PART_TECH.
std::string PartTech(const Component& c, const Package* p) {
  if (c.mountType == "SMT") return "smd";
  if (c.mountType == "THMT") return "through-hole";
  if (p == nullptr || p->pins.empty()) return {};
  bool pressFit = false;
  bool allSurface = true;
  for (const PackagePin& pin : p->pins) {
    if (pin.mountType.compare(0, 10, "THRU_HOLE_") == 0) return "through-hole";
    if (pin.mountType.find("PRESSFIT") != std::string::npos) pressFit = true;
    if (pin.mountType.compare(0, 14, "SURFACE_MOUNT_") != 0) allSurface = false;
  }
  if (pressFit) return "press-fit";
  return allSurface ? "smd" : std::string();
}

void Mapper::Components() {
  std::unordered_set<std::string> refDeses;
  // All refDes are gathered first so that an invented name cannot take one used further on. With
  // R1, R1, R1_2 in the file, the second R1 becomes R1_3 and R1_2 keeps its name.
  for (const Component& c : doc_.components) refDeses.insert(c.refDes);
  std::unordered_set<std::string> used;
  for (const Component& c : doc_.components) {
    OutComponent out;
    out.source = &c;
    out.name = c.refDes;
    if (!used.insert(c.refDes).second) {
      for (uint64_t k = 2;; ++k) {
        std::string candidate = c.refDes + "_" + std::to_string(k);
        // The insert runs only for a candidate that is no refDes in the file, and it reserves the
        // name, so a further repeat moves on to the next number.
        if (refDeses.count(candidate) == 0 && used.insert(candidate).second) {
          out.name = std::move(candidate);
          break;
        }
      }
      w_.Add("repeated refDes", c.place, "refDes \"" + c.refDes + "\" repeats; this component is named \"" + out.name + "\"");
    } else {
      // Only the first bearer of a refDes is entered, so a PinRef to a repeated refDes reaches
      // that one. The size is the position this component takes when it is pushed at the end of
      // the loop.
      compByRefDes_.emplace(c.refDes, comps_.size());
    }
    const auto pkg = doc_.packages.find(c.packageRef);
    if (pkg == doc_.packages.end()) {
      w_.Add("unknown package", c.place, c.refDes + ": packageRef \"" + c.packageRef + "\" names no Package; no pins");
    } else {
      out.package = &pkg->second;
    }
    // Must be read before the pins are added, as it marks the start of this component's run.
    out.firstPin = static_cast<uint32_t>(pins_.size());
    if (out.package != nullptr)
      for (const PackagePin& p : out.package->pins) {
        // The size is the ordinal of the pin pushed next. A repeated pin number still gets its own
        // pin, but lookups by number find the first.
        out.pinByNumber.emplace(p.number, static_cast<uint32_t>(pins_.size()));
        pins_.push_back(OutPin{p.number, p.mechanical, -1});
      }
    comps_.push_back(std::move(out));
  }
}

// Merges the three sources in order of precedence. A pin stays on the first net that claims it, so
// a LogicalNet goes before a Set, and a Set before a PadStack.
void Mapper::Nets() {
  const char* const kSource[] = {"LogicalNet", "Set", "PadStack"};
  for (int s = 0; s < 3; ++s) {
    const NetList& list = doc_.netSources[s];
    // Translates a net position within this list, as its PinRefs give it, to the position in
    // nets_.
    std::vector<uint32_t> global(list.nets.size());
    for (size_t i = 0; i < list.nets.size(); ++i) {
      const NetSource& n = list.nets[i];
      // A name already known keeps its position, and added is then false; this is what joins the
      // same net across sources.
      const auto [it, added] = netByName_.emplace(n.name, static_cast<uint32_t>(nets_.size()));
      if (added) nets_.push_back(OutNet{n.name, nullptr, {}, -1});
      // Pairs and impedances are read through this pointer, so a net without a LogicalNet takes
      // part in neither netPair nor impedance import.
      if (s == 0) nets_[it->second].logical = &n;
      global[i] = it->second;
    }
    for (const PinRef& ref : list.pins) {
      const auto comp = compByRefDes_.find(ref.component);
      if (comp == compByRefDes_.end()) {
        w_.Add("unknown component", ref.place, std::string(kSource[s]) + " PinRef names no component \"" + ref.component + "\"");
        continue;
      }
      const OutComponent& c = comps_[comp->second];
      const auto pin = c.pinByNumber.find(ref.pin);
      if (pin == c.pinByNumber.end()) {
        w_.Add("unknown pin", ref.place, std::string(kSource[s]) + " PinRef names no pin \"" + ref.pin + "\" of " + c.name);
        continue;
      }
      OutPin& p = pins_[pin->second];
      const uint32_t net = global[ref.net];
      if (p.mechanical) {
        w_.Add("mechanical pin", ref.place, c.name + " pin " + ref.pin + " is mechanical: no net (\"" + nets_[net].name + "\")");
        continue;
      }
      // The pin and the net's pin list are set together, so each pin is listed at most once. A
      // repeated claim by the same net passes silently; a claim by another net is reported and
      // dropped.
      if (p.net < 0) {
        p.net = net;
        nets_[net].pins.push_back(pin->second);
      } else if (static_cast<uint32_t>(p.net) != net) {
        w_.Add("pin on two nets", ref.place,
               c.name + " pin " + ref.pin + " is named by \"" + nets_[net].name + "\" and by \"" +
                   nets_[static_cast<size_t>(p.net)].name + "\"; it stays on \"" + nets_[static_cast<size_t>(p.net)].name + "\"");
      }
    }
  }
}

void Mapper::Pairs() {
  // By netPair: nets carrying one value, in file order.
  std::map<std::string, std::vector<uint32_t>> byPair;
  // The map sorts by name; this list keeps the order in which the names were first met, which
  // fixes the pair numbers.
  std::vector<std::string> pairOrder;
  for (uint32_t i = 0; i < nets_.size(); ++i) {
    const NetSource* l = nets_[i].logical;
    if (l == nullptr || !l->netPair) continue;
    auto& members = byPair[*l->netPair];
    if (members.empty()) pairOrder.push_back(*l->netPair);
    members.push_back(i);
  }
  // A single netPair anywhere turns off pairing by name, even if no valid pair comes of it.
  if (!pairOrder.empty()) {
    for (const std::string& name : pairOrder) {
      const auto& members = byPair[name];
      if (members.size() != 2) {
        w_.Add("net pair", nets_[members.front()].logical->place,
               "netPair \"" + name + "\" is carried by " + std::to_string(members.size()) + " net" +
                   (members.size() == 1 ? "" : "s") + ", not two: no pair");
        continue;
      }
      nets_[members[0]].pair = nets_[members[1]].pair = static_cast<int64_t>(pairs_.size());
      pairs_.push_back(OutPair{name, members[0], members[1], false, {}, {}});
    }
    return;
  }
  // No netPair anywhere: pairs by name, as the KiCad import finds them.
  for (uint32_t i = 0; i < nets_.size(); ++i) {
    std::string stem, partner;
    // Only the positive net starts a pair, so a pair is not found again from its other side.
    if (!PositiveOfPair(nets_[i].name, stem, partner)) continue;
    const auto other = netByName_.find(partner);
    if (other == netByName_.end() || nets_[i].pair >= 0 || nets_[other->second].pair >= 0) continue;
    nets_[i].pair = nets_[other->second].pair = static_cast<int64_t>(pairs_.size());
    pairs_.push_back(OutPair{stem, i, other->second, true, {}, {}});
  }
}

// Takes the first impedance among each LogicalNet's property sets. A malformed value skips the
// net, with its tolerance, and no later set is tried.
void Mapper::Impedances() {
  netValues_.resize(nets_.size());
  for (size_t i = 0; i < nets_.size(); ++i) {
    const NetSource* l = nets_[i].logical;
    if (l == nullptr) continue;
    const Impedance* imp = nullptr;
    for (const PropertySet* s : PropertySetsOf(l->propertySets))
      if (s->impedance) {
        imp = &*s->impedance;
        break;
      }
    if (imp == nullptr) continue;
    const auto value = Double(imp->value, imp->place, "the impedance");
    if (!value) continue;
    NetValues& v = netValues_[i];
    v.impedance = value;
    const auto plus = Double(imp->tolPlus, imp->place, "tolPlus");
    const auto minus = Double(imp->tolMinus, imp->place, "tolMinus");
    // With one side given, that side is the tolerance; with two that differ, the smaller replaces
    // it below.
    std::optional<double> tol = plus ? plus : minus;
    if (plus && minus && *plus != *minus) {
      tol = std::min(*plus, *minus);
      w_.Add("asymmetric tolerance", imp->place,
             "net \"" + nets_[i].name + "\": the impedance tolerance is +" + *imp->tolPlus + "/-" + *imp->tolMinus +
                 "; the smaller side is kept");
    }
    // An absolute tolerance becomes a percentage of the value: an impedance of 50 with +5/-4 keeps
    // 4, which is stored as 8. A value of zero has no percentage, so the tolerance is dropped.
    if (tol && !imp->tolPercent) {
      if (*value != 0) tol = *tol / *value * 100.0;
      else tol.reset();
    }
    v.tolerance = tol;
    if (imp->differential) {
      if (nets_[i].pair < 0) {
        w_.Add("differential impedance", imp->place,
               "net \"" + nets_[i].name + "\" has a differential impedance but is in no pair");
      } else {
        OutPair& p = pairs_[static_cast<size_t>(nets_[i].pair)];
        // The first net of the pair to supply a value sets both fields, so impedance and tolerance
        // come from the same net. The net keeps its own copy as well.
        if (!p.impedance) {
          p.impedance = v.impedance;
          p.tolerance = v.tolerance;
        }
      }
    }
  }
}

// Writes the collected vectors in nested Begin and End calls. Ids are a letter and the position
// plus one: c for components, p for pins, n for PNets, e for ENets and d for pairs.
void Mapper::Emit(const std::string& snapshot, Halvex::DesignModel& out) {
  DesignBuilder b;
  b.BeginSnapshot();
  b.SnapshotHead(Head(snapshot, 1));
  b.Block(snapshot);
  b.BeginConfig();
  b.ConfigHead(Head("Default", 1));
  {
    b.Design(ObjectHead{false, {}, 1, 0});
    Values v(b);
    v.Text("DSN_DISCRETES", kDiscretes);
    v.Length("BOARD_THICKNESS", boardThickness_);
  }
  int32_t number = 0, metallic = 0;
  std::vector<std::pair<std::string, int32_t>> copper;
  for (const OutLayer& l : layers_) {
    // Counts every layer, while metallic counts conductors alone. Conductor, dielectric, conductor
    // gives the numbers 1, 2, 3 and the metallic numbers 1, 0, 2.
    ++number;
    if (l.kind->conductor) {
      b.Layer(Head(l.name, static_cast<uint32_t>(number)), 0, number, ++metallic);
      // Keeps the number among all layers for the layer rules below, which have a running number
      // of their own: the second conductor above is rule 2 for layer 3.
      copper.emplace_back(l.name, number);
      Values v(b);
      v.Text("LAYER_USAGE", l.kind->word);
      v.Length("HEIGHT", l.height);
      if (l.material) v.Text("MATERIAL", *l.material);
    } else {
      b.Layer(Head(l.name, static_cast<uint32_t>(number)), 1, number, 0);
      Values v(b);
      v.Text("LAYER_DESC", l.kind->word);
      v.Length("HEIGHT", l.height);
      if (l.material) v.Text("MATERIAL", *l.material);
      if (l.dielectricConstant) v.Double("DIELCONST", *l.dielectricConstant);
      if (l.lossTangent) v.Double("LOSS_TAN", *l.lossTangent);
    }
  }
  // One class and one rule, as a KiCad board without classes gets.
  b.BeginClass(Head(kDefaultRule, 1));
  b.EndClass();
  b.BeginScheme(Head("(Master)", 1));
  b.BeginRule(Head(kDefaultRule, 1));
  uint32_t layerRule = 0;
  for (const auto& [name, index] : copper) {
    b.LayerRule(Head(name, ++layerRule), Ref::Id(name), index);
    Values(b).Int("ROUTE", 1);
  }
  b.EndRule();
  b.EndScheme();

  for (size_t c = 0; c < comps_.size(); ++c) {
    const OutComponent& comp = comps_[c];
    const std::string id = "c" + std::to_string(c + 1);
    b.BeginComponent(Head(comp.name, static_cast<uint32_t>(c + 1)), Ref::Id(id));
    {
      Values v(b);
      if (!comp.source->packageRef.empty()) v.Text("PART_MODEL", comp.source->packageRef);
      const std::string tech = PartTech(*comp.source, comp.package);
      if (!tech.empty()) v.Text("PART_TECH", tech);
    }
    b.LogicalComp(Head(comp.name, 1), true, comp.name);
    // The run ends where the next component's begins, or at the end of pins_ for the last
    // component. A component without pins has both ends equal.
    const size_t end = c + 1 < comps_.size() ? comps_[c + 1].firstPin : pins_.size();
    for (size_t p = comp.firstPin; p < end; ++p) {
      // Numbered over the whole board, unlike the index in the head, which restarts at 1 for each
      // component. The pin references of the PNets below build the same id from the same ordinal.
      const std::string pinId = "p" + std::to_string(p + 1);
      // A mechanical pin is kept apart, as a mounting hole: kind 3, no net.
      b.Pin(Head(pins_[p].number, static_cast<uint32_t>(p - comp.firstPin + 1)), Ref::Id(pinId),
            pins_[p].mechanical ? 3 : 0, 0, false, {}, Ref::None());
    }
    b.EndComponent();
  }
  for (size_t n = 0; n < nets_.size(); ++n) {
    // Each net is written as one PNet and one ENet. This id is referred to here and defined in the
    // next loop, so both loops must number the nets alike.
    const std::string enetId = "e" + std::to_string(n + 1);
    b.BeginPNet(Head(nets_[n].name, static_cast<uint32_t>(n + 1)), Ref::Id("n" + std::to_string(n + 1)), 0,
                Ref::Id(enetId));
    for (uint32_t p : nets_[n].pins) b.PNetPin(Ref::Id("p" + std::to_string(p + 1)));
    Values(b).Text("PCLASS", kDefaultRule);
    b.EndPNet();
  }
  for (size_t n = 0; n < nets_.size(); ++n) {
    b.BeginENet(Head(nets_[n].name, static_cast<uint32_t>(n + 1)), Ref::Id("e" + std::to_string(n + 1)),
                Ref::Id(kDefaultRule));
    Values v(b);
    v.Text("PCLASS", kDefaultRule);
    if (netValues_[n].impedance) v.Double("IMPEDANCE", *netValues_[n].impedance);
    if (netValues_[n].tolerance) v.Double("IMPEDANCE_TOL", *netValues_[n].tolerance);
    b.EndENet();
  }
  for (size_t d = 0; d < pairs_.size(); ++d) {
    const OutPair& p = pairs_[d];
    b.DiffPair(Head(p.name, static_cast<uint32_t>(d + 1)), Ref::Id("d" + std::to_string(d + 1)),
               Ref::Id("e" + std::to_string(p.first + 1)), Ref::Id("e" + std::to_string(p.second + 1)));
    Values v(b);
    v.Text("PCLASS", kDefaultRule);
    // Written only for pairs found by name; its absence marks a pair the file states with netPair.
    if (p.inferred) v.Int("DP_INFERRED", 1);
    if (p.impedance) v.Double("DP_IMPEDANCE", *p.impedance);
    if (p.tolerance) v.Double("DP_IMPEDANCE_TOL", *p.tolerance);
  }
  b.EndConfig();
  b.EndSnapshot();
  b.Finish(out);
}

// Layers needs the units, Nets needs the components and their pins, Pairs needs the finished nets,
// and Impedances passes differential values to the pairs. The check for an empty design can come
// before Pairs because the last steps add no layers, components or nets.
void Mapper::Run(const std::string& snapshot, Halvex::DesignModel& out) {
  Units();
  Layers();
  Components();
  Nets();
  if (comps_.empty() && nets_.empty() && layers_.empty())
    throw Refused(w_.At(doc_.rootPlace, "no components, no nets and no stackup: nothing to import"));
  Pairs();
  Impedances();
  Emit(snapshot, out);
}

}  // namespace

// Splits a name ending in "+" or capital "P" into its stem and the name of its negative partner:
// "USB_P" gives "USB_" and "USB_N". A name of one character is rejected, since its stem would be
// empty. On false, both outputs are left as they were.
bool PositiveOfPair(const std::string& name, std::string& stem, std::string& partner) {
  if (name.size() < 2) return false;
  const char last = name.back();
  char other = 0;
  if (last == '+') other = '-';
  else if (last == 'P') other = 'N';
  else return false;
  stem.assign(name, 0, name.size() - 1);
  partner = stem + other;
  return true;
}

// Each call has a Mapper of its own, so nothing but the warnings carries over between designs.
void BuildDesign(const Document& doc, const std::string& snapshot, Warnings& warnings, Halvex::DesignModel& out) {
  Mapper(doc, warnings).Run(snapshot, out);
}

}  // namespace vorn_ipc
