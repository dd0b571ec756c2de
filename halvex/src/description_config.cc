#include "description_config.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "loader.h"

namespace Halvex {
namespace detail {
namespace desc {
namespace {

template <class R>
struct IdMap {
  const char* what;
  std::unordered_map<std::string, R*> ids;

  void Add(const std::string& id, R* rec, const std::string& path) {
    if (!ids.emplace(id, rec).second) Bad(path, "duplicate " + std::string(what) + " id " + Quote(id));
  }
  R* Get(const Json& ref, const std::string& path) const {
    const std::string& id = Text(ref, path);
    const auto it = ids.find(id);
    if (it == ids.end()) Bad(path, std::string("no ") + what + " " + Quote(id));
    return it->second;
  }
};

// The id an object is referred to by: "id", else its name. False when it has
// neither (nothing can refer to it). idPath is where a duplicate is reported.
bool ObjectId(const Json& obj, const std::string& path, const ObjectRec& rec, std::string& id, std::string& idPath) {
  if (OptText(obj, path, "id", id)) {
    idPath = Member(path, "id");
    return true;
  }
  idPath = Member(path, "name");
  id = rec.name;
  return rec.hasName;
}

struct PendingParent {
  PinRec* pin;
  const Json* ref;
  std::string path;
};

class ConfigLoader {
 public:
  ConfigLoader(ConfigRec& cfg, std::string path) : cfg_(cfg), path_(std::move(path)) {}

  void Load(const Json& obj) {
    if (const Json* design = Find(obj, "design")) {
      LoadDesign(*design, Member(path_, "design"));
    } else {
      cfg_.design.kind = Kind::Design;
      cfg_.design.index = 1;
    }
    LoadComponents(OptArray(obj, path_, "components"), Member(path_, "components"));
    const Json& pins = OptArray(obj, path_, "pins");
    const std::string pinsPath = Member(path_, "pins");
    for (size_t i = 0; i < pins.size(); ++i) cfg_.pins.push_back(LoadPin(pins[i], Item(pinsPath, i), i + 1, nullptr));
    LinkPinParents();
    LoadENets(OptArray(obj, path_, "enets"), Member(path_, "enets"));
    LoadPNets(OptArray(obj, path_, "pnets"), Member(path_, "pnets"));
    LoadDiffPairs(OptArray(obj, path_, "diff_pairs"), Member(path_, "diff_pairs"));
  }

 private:
  void LoadDesign(const Json& obj, const std::string& path) {
    CheckMembers(obj, path,
                 {"name", "index", "fail", "constraints", "layers", "constraint_classes", "schemes", "noise_rules",
                  "const_vars"});
    DesignRec& d = cfg_.design;
    ReadCommon(obj, path, Kind::Design, 1, d);
    ReadConstraints(obj, path, d);

    const Json& layers = OptArray(obj, path, "layers");
    for (size_t i = 0; i < layers.size(); ++i) {
      const std::string p = Item(Member(path, "layers"), i);
      CheckMembers(layers[i], p, {"name", "index", "fail", "constraints", "type", "number", "metallic"});
      LayerRec& l = cfg_.layerStore.emplace_back();
      ReadCommon(layers[i], p, Kind::Layer, i + 1, l);
      ReadConstraints(layers[i], p, l);
      OptInt32(layers[i], p, "type", l.type);
      OptInt32(layers[i], p, "number", l.number);
      OptInt32(layers[i], p, "metallic", l.metallic);
      d.layers.push_back(&l);
    }

    const Json& classes = OptArray(obj, path, "constraint_classes");
    for (size_t i = 0; i < classes.size(); ++i)
      d.classes.push_back(LoadClass(classes[i], Item(Member(path, "constraint_classes"), i), i + 1, nullptr));

    const Json& schemes = OptArray(obj, path, "schemes");
    for (size_t i = 0; i < schemes.size(); ++i) {
      const std::string p = Item(Member(path, "schemes"), i);
      CheckMembers(schemes[i], p, {"name", "index", "fail", "rules"});
      SchemeRec& s = cfg_.schemeStore.emplace_back();
      ReadCommon(schemes[i], p, Kind::Scheme, i + 1, s);
      const Json& rules = OptArray(schemes[i], p, "rules");
      for (size_t r = 0; r < rules.size(); ++r) s.rules.push_back(LoadRule(rules[r], Item(Member(p, "rules"), r), r + 1));
      d.schemes.push_back(&s);
    }

    const Json& noise = OptArray(obj, path, "noise_rules");
    for (size_t i = 0; i < noise.size(); ++i) {
      const std::string p = Item(Member(path, "noise_rules"), i);
      CheckMembers(noise[i], p, {"name", "index", "fail", "constraints"});
      NoiseRuleRec& n = cfg_.noiseRuleStore.emplace_back();
      ReadCommon(noise[i], p, Kind::NoiseRule, i + 1, n);
      ReadConstraints(noise[i], p, n);
      d.noiseRules.push_back(&n);
    }

    const Json& vars = OptArray(obj, path, "const_vars");
    for (size_t i = 0; i < vars.size(); ++i) {
      const std::string p = Item(Member(path, "const_vars"), i);
      CheckMembers(vars[i], p, {"name", "index", "fail", "type", "value"});
      ConstVarRec& v = cfg_.constVarStore.emplace_back();
      ReadCommon(vars[i], p, Kind::ConstVar, i + 1, v);
      OptInt32(vars[i], p, "type", v.type);
      OptText(vars[i], p, "value", v.value);
      d.constVars.push_back(&v);
    }
  }

  const ClassRec* LoadClass(const Json& obj, const std::string& path, size_t position, const ClassRec* parent) {
    CheckMembers(obj, path, {"name", "index", "fail", "constraints", "children"});
    size_t depth = 0;
    for (const ClassRec* up = parent; up != nullptr; up = up->parent) ++depth;
    if (depth > kMaxNesting) Bad(path, "constraint classes nested deeper than " + std::to_string(kMaxNesting) + " levels");
    ClassRec& c = cfg_.classStore.emplace_back();
    ReadCommon(obj, path, Kind::ConstraintClass, position, c);
    ReadConstraints(obj, path, c);
    c.parent = parent;
    const Json& children = OptArray(obj, path, "children");
    for (size_t i = 0; i < children.size(); ++i)
      c.children.push_back(LoadClass(children[i], Item(Member(path, "children"), i), i + 1, &c));
    return &c;
  }

  const RuleRec* LoadRule(const Json& obj, const std::string& path, size_t position, size_t depth = 0) {
    CheckMembers(obj, path, {"name", "index", "fail", "constraints", "layer_rules", "children"});
    if (depth > kMaxNesting) Bad(path, "rules nested deeper than " + std::to_string(kMaxNesting) + " levels");
    RuleRec& r = cfg_.ruleStore.emplace_back();
    ReadCommon(obj, path, Kind::Rule, position, r);
    ReadConstraints(obj, path, r);
    const Json& layerRules = OptArray(obj, path, "layer_rules");
    for (size_t i = 0; i < layerRules.size(); ++i) {
      const std::string p = Item(Member(path, "layer_rules"), i);
      CheckMembers(layerRules[i], p, {"name", "index", "fail", "constraints", "layer", "layer_index"});
      LayerRuleRec& lr = cfg_.layerRuleStore.emplace_back();
      ReadCommon(layerRules[i], p, Kind::LayerRule, i + 1, lr);
      ReadConstraints(layerRules[i], p, lr);
      OptInt32(layerRules[i], p, "layer_index", lr.layerIndex);
      if (const Json* layer = Find(layerRules[i], "layer")) lr.layer = FindLayer(*layer, Member(p, "layer"));
      r.layerRules.push_back(&lr);
    }
    const Json& children = OptArray(obj, path, "children");
    for (size_t i = 0; i < children.size(); ++i)
      r.children.push_back(LoadRule(children[i], Item(Member(path, "children"), i), i + 1, depth + 1));
    return &r;
  }

  // The first layer of that name.
  const LayerRec* FindLayer(const Json& ref, const std::string& path) const {
    const std::string& name = Text(ref, path);
    for (const LayerRec& l : cfg_.layerStore)
      if (l.hasName && l.name == name) return &l;
    Bad(path, "no layer " + Quote(name));
  }

  // A class by its path of names; at each level the first class of the name.
  const ClassRec* FindClass(const Json& ref, const std::string& path) const {
    const std::string& full = Text(ref, path);
    const RecList* level = &cfg_.design.classes;
    const ClassRec* found = nullptr;
    size_t start = 0;
    while (true) {
      const size_t slash = full.find('/', start);
      const std::string part = full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      found = nullptr;
      for (const ObjectRec* rec : *level) {
        if (rec->hasName && rec->name == part) {
          found = static_cast<const ClassRec*>(rec);
          break;
        }
      }
      if (found == nullptr) Bad(path, "no constraint class " + Quote(full));
      if (slash == std::string::npos) return found;
      level = &found->children;
      start = slash + 1;
    }
  }

  void LoadComponents(const Json& list, const std::string& path) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string p = Item(path, i);
      CheckMembers(list[i], p, {"name", "id", "index", "fail", "constraints", "logical", "pins"});
      CompRec& c = cfg_.compStore.emplace_back();
      ReadCommon(list[i], p, Kind::Component, i + 1, c);
      ReadConstraints(list[i], p, c);
      std::string id, idPath;
      if (ObjectId(list[i], p, c, id, idPath)) comps_.Add(id, &c, idPath);

      const Json& logical = OptArray(list[i], p, "logical");
      for (size_t l = 0; l < logical.size(); ++l) {
        const std::string lp = Item(Member(p, "logical"), l);
        CheckMembers(logical[l], lp, {"name", "index", "fail", "label", "attributes"});
        LogicalCompRec& lc = cfg_.logicalCompStore.emplace_back();
        ReadCommon(logical[l], lp, Kind::LogicalComp, l + 1, lc);
        lc.hasLabel = OptText(logical[l], lp, "label", lc.label);
        if (const Json* attrs = Find(logical[l], "attributes")) ReadAttributes(*attrs, Member(lp, "attributes"), lc);
        c.logical.push_back(&lc);
      }

      const Json& pins = OptArray(list[i], p, "pins");
      for (size_t n = 0; n < pins.size(); ++n) c.pins.push_back(LoadPin(pins[n], Item(Member(p, "pins"), n), n + 1, &c));
      cfg_.components.push_back(&c);
    }
  }

  static void ReadAttributes(const Json& attrs, const std::string& path, LogicalCompRec& lc) {
    ExpectObject(attrs, path);
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
      const std::string p = Member(path, it.key());
      AttributeRec a;
      NoNul(it.key(), p);
      a.name = it.key();
      if (it.value().is_object()) {
        CheckMembers(it.value(), p, {"type", "value"});
        OptInt32(it.value(), p, "type", a.type);
        OptText(it.value(), p, "value", a.value);
      } else {
        a.value = Text(it.value(), p);
      }
      lc.attributes.push_back(std::move(a));
    }
  }

  const PinRec* LoadPin(const Json& obj, const std::string& path, size_t position, const CompRec* comp) {
    CheckMembers(obj, path, {"name", "id", "index", "fail", "constraints", "kind", "type", "logical", "parent"});
    PinRec& pin = cfg_.pinStore.emplace_back();
    ReadCommon(obj, path, Kind::Pin, position, pin);
    ReadConstraints(obj, path, pin);
    OptInt32(obj, path, "kind", pin.filterKey);
    OptInt32(obj, path, "type", pin.type);
    pin.component = comp;
    std::string logical;
    if (OptText(obj, path, "logical", logical)) {
      ObjectRec& lp = cfg_.logicalPinStore.emplace_back();
      lp.kind = Kind::LogicalPin;
      lp.name = logical;
      lp.hasName = true;
      lp.index = static_cast<uint32_t>(cfg_.logicalPinStore.size());
      pin.logical = &lp;
    }
    if (const Json* parent = Find(obj, "parent")) pendingParents_.push_back({&pin, parent, Member(path, "parent")});

    std::string id, idPath;
    bool hasId = ObjectId(obj, path, pin, id, idPath);
    if (Find(obj, "id") == nullptr && comp != nullptr) {
      // Pins of a component are known as COMPONENT.PIN.
      hasId = pin.hasName && comp->hasName;
      id = comp->name + "." + pin.name;
    }
    if (hasId) pins_.Add(id, &pin, idPath);
    return &pin;
  }

  // Parents may come later in the file, so they are linked once every pin is
  // known; children then follow load order.
  void LinkPinParents() {
    for (const PendingParent& p : pendingParents_) p.pin->parent = pins_.Get(*p.ref, p.path);
    // Each walk stops after kMaxNesting levels, so a long chain costs no more
    // than a short one.
    for (const PendingParent& p : pendingParents_) {
      size_t levels = 0;
      for (const PinRec* up = p.pin->parent; up != nullptr; up = up->parent) {
        if (up == p.pin) Bad(p.path, "pin parents form a cycle");
        if (++levels > kMaxNesting) Bad(p.path, "pin parents nested deeper than " + std::to_string(kMaxNesting) + " levels");
      }
    }
    for (PinRec& pin : cfg_.pinStore)
      if (pin.parent != nullptr) const_cast<PinRec*>(pin.parent)->children.push_back(&pin);
  }

  void LoadENets(const Json& list, const std::string& path) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string p = Item(path, i);
      CheckMembers(list[i], p, {"name", "id", "index", "fail", "constraints", "class", "pin_pairs"});
      ENetRec& e = cfg_.enetStore.emplace_back();
      ReadCommon(list[i], p, Kind::ElectricalNet, i + 1, e);
      ReadConstraints(list[i], p, e);
      if (const Json* cls = Find(list[i], "class")) e.cls = FindClass(*cls, Member(p, "class"));
      const Json& pairs = OptArray(list[i], p, "pin_pairs");
      for (size_t n = 0; n < pairs.size(); ++n) {
        const std::string pp = Item(Member(p, "pin_pairs"), n);
        CheckMembers(pairs[n], pp, {"name", "index", "fail", "constraints", "type", "first", "second"});
        PinPairRec& pair = cfg_.pinPairStore.emplace_back();
        ReadCommon(pairs[n], pp, Kind::PinPair, n + 1, pair);
        ReadConstraints(pairs[n], pp, pair);
        OptInt32(pairs[n], pp, "type", pair.filterKey);
        if (const Json* first = Find(pairs[n], "first")) pair.first = pins_.Get(*first, Member(pp, "first"));
        if (const Json* second = Find(pairs[n], "second")) pair.second = pins_.Get(*second, Member(pp, "second"));
        pair.enet = &e;
        e.pinPairs.push_back(&pair);
      }
      std::string id, idPath;
      if (ObjectId(list[i], p, e, id, idPath)) enets_.Add(id, &e, idPath);
      cfg_.enets.push_back(&e);
    }
  }

  void LoadPNets(const Json& list, const std::string& path) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string p = Item(path, i);
      CheckMembers(list[i], p, {"name", "id", "index", "fail", "constraints", "type", "enet", "pins", "fromtos"});
      PNetRec& net = cfg_.pnetStore.emplace_back();
      ReadCommon(list[i], p, Kind::PhysicalNet, i + 1, net);
      ReadConstraints(list[i], p, net);
      OptInt32(list[i], p, "type", net.type);
      if (const Json* enet = Find(list[i], "enet")) {
        ENetRec* e = enets_.Get(*enet, Member(p, "enet"));
        net.enet = e;
        e->pnets.push_back(&net);
      }
      const Json& pins = OptArray(list[i], p, "pins");
      for (size_t n = 0; n < pins.size(); ++n) {
        const std::string pp = Item(Member(p, "pins"), n);
        PinRec* pin = pins_.Get(pins[n], pp);
        if (pin->pnet != nullptr) {
          const std::string other = pin->pnet == &net ? "this physical net" : "physical net " + NetLabel(*pin->pnet);
          Bad(pp, "pin " + Quote(pins[n].get<std::string>()) + " is already in " + other);
        }
        pin->pnet = &net;
        net.pins.push_back(pin);
      }
      const Json& fromtos = OptArray(list[i], p, "fromtos");
      for (size_t n = 0; n < fromtos.size(); ++n) {
        const std::string fp = Item(Member(p, "fromtos"), n);
        CheckMembers(fromtos[n], fp, {"name", "index", "fail", "constraints", "from", "to"});
        FromToRec& ft = cfg_.fromToStore.emplace_back();
        ReadCommon(fromtos[n], fp, Kind::FromTo, n + 1, ft);
        ReadConstraints(fromtos[n], fp, ft);
        if (const Json* from = Find(fromtos[n], "from")) ft.from = pins_.Get(*from, Member(fp, "from"));
        if (const Json* to = Find(fromtos[n], "to")) ft.to = pins_.Get(*to, Member(fp, "to"));
        ft.pnet = &net;
        net.fromTos.push_back(&ft);
      }
      std::string id, idPath;
      if (ObjectId(list[i], p, net, id, idPath)) pnets_.Add(id, &net, idPath);
      cfg_.pnets.push_back(&net);
    }
  }

  static std::string NetLabel(const ObjectRec& rec) {
    return rec.hasName ? Quote(rec.name) : "#" + std::to_string(rec.index);
  }

  // A net belongs to at most one differential pair: GetParentDiffPair has one
  // answer, so a second pair naming the same net is an error.
  void LoadDiffPairs(const Json& list, const std::string& path) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string p = Item(path, i);
      CheckMembers(list[i], p, {"name", "id", "index", "fail", "constraints", "first", "second"});
      DiffPairRec& dp = cfg_.diffPairStore.emplace_back();
      ReadCommon(list[i], p, Kind::DiffPair, i + 1, dp);
      ReadConstraints(list[i], p, dp);
      const auto link = [&](const char* member, const ENetRec*& slot) {
        const Json* ref = Find(list[i], member);
        if (ref == nullptr) return;
        ENetRec* e = enets_.Get(*ref, Member(p, member));
        if (e->diffPair != nullptr) {
          const std::string other = e->diffPair == &dp ? "this pair" : "differential pair " + NetLabel(*e->diffPair);
          Bad(Member(p, member), "electrical net " + Quote(ref->get<std::string>()) + " is already in " + other);
        }
        e->diffPair = &dp;
        slot = e;
      };
      link("first", dp.first);
      link("second", dp.second);
      std::string id, idPath;
      if (ObjectId(list[i], p, dp, id, idPath)) diffPairs_.Add(id, &dp, idPath);
      cfg_.diffPairs.push_back(&dp);
    }
  }

  ConfigRec& cfg_;
  std::string path_;
  IdMap<CompRec> comps_{"component", {}};
  IdMap<PinRec> pins_{"pin", {}};
  IdMap<PNetRec> pnets_{"physical net", {}};
  IdMap<ENetRec> enets_{"electrical net", {}};
  IdMap<DiffPairRec> diffPairs_{"differential pair", {}};
  std::vector<PendingParent> pendingParents_;
};

}  // namespace

void LoadConfig(const Json& obj, const std::string& path, ConfigRec& cfg) { ConfigLoader(cfg, path).Load(obj); }

}  // namespace desc
}  // namespace detail
}  // namespace Halvex
