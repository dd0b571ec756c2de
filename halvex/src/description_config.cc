#include "description_config.h"

namespace Halvex {
namespace detail {
namespace desc {
namespace {

Ref IdRef(const std::string& id, bool given) { return given ? Ref::Id(id) : Ref::None(); }

// A reference member: its text as an id, or none when absent.
Ref RefMember(const Json& obj, const std::string& path, const char* key) {
  const Json* v = Find(obj, key);
  return v == nullptr ? Ref::None() : Ref::Id(Text(*v, Member(path, key)));
}

void LoadClass(const Json& obj, const std::string& path, size_t position, DesignBuilder& b) {
  CheckMembers(obj, path, {"name", "index", "fail", "constraints", "children"});
  const Common c = ReadCommon(obj, path, position);
  b.BeginClass(c.Head());
  ReadConstraints(obj, path, b);
  const Json& children = OptArray(obj, path, "children");
  for (size_t i = 0; i < children.size(); ++i) LoadClass(children[i], Item(Member(path, "children"), i), i + 1, b);
  b.EndClass();
}

void LoadRule(const Json& obj, const std::string& path, size_t position, DesignBuilder& b) {
  CheckMembers(obj, path, {"name", "index", "fail", "constraints", "layer_rules", "children"});
  const Common c = ReadCommon(obj, path, position);
  b.BeginRule(c.Head());
  ReadConstraints(obj, path, b);
  const Json& layerRules = OptArray(obj, path, "layer_rules");
  for (size_t i = 0; i < layerRules.size(); ++i) {
    const std::string p = Item(Member(path, "layer_rules"), i);
    CheckMembers(layerRules[i], p, {"name", "index", "fail", "constraints", "layer", "layer_index"});
    const Common lc = ReadCommon(layerRules[i], p, i + 1);
    int32_t layerIndex = 0;
    OptInt32(layerRules[i], p, "layer_index", layerIndex);
    const Ref layer = RefMember(layerRules[i], p, "layer");
    b.LayerRule(lc.Head(), layer, layerIndex);
    ReadConstraints(layerRules[i], p, b);
  }
  const Json& children = OptArray(obj, path, "children");
  for (size_t i = 0; i < children.size(); ++i) LoadRule(children[i], Item(Member(path, "children"), i), i + 1, b);
  b.EndRule();
}

void ReadAttributes(const Json& attrs, const std::string& path, DesignBuilder& b) {
  ExpectObject(attrs, path);
  for (auto it = attrs.begin(); it != attrs.end(); ++it) {
    const std::string p = Member(path, it.key());
    NoNul(it.key(), p);
    int32_t type = 2;
    std::string value;
    if (it.value().is_object()) {
      CheckMembers(it.value(), p, {"type", "value"});
      OptInt32(it.value(), p, "type", type);
      OptText(it.value(), p, "value", value);
    } else {
      value = Text(it.value(), p);
    }
    b.Attribute(it.key(), type, value);
  }
}

}  // namespace

void LoadDesignObject(const Json& obj, const std::string& path, DesignBuilder& b) {
  CheckMembers(obj, path,
               {"name", "index", "fail", "constraints", "layers", "constraint_classes", "schemes", "noise_rules",
                "const_vars"});
  const Common d = ReadCommon(obj, path, 1);
  b.Design(d.Head());
  ReadConstraints(obj, path, b);

  const Json& layers = OptArray(obj, path, "layers");
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string p = Item(Member(path, "layers"), i);
    CheckMembers(layers[i], p, {"name", "index", "fail", "constraints", "type", "number", "metallic"});
    const Common c = ReadCommon(layers[i], p, i + 1);
    int32_t type = 0, number = 0, metallic = 0;
    OptInt32(layers[i], p, "type", type);
    OptInt32(layers[i], p, "number", number);
    OptInt32(layers[i], p, "metallic", metallic);
    b.Layer(c.Head(), type, number, metallic);
    ReadConstraints(layers[i], p, b);
  }

  const Json& classes = OptArray(obj, path, "constraint_classes");
  for (size_t i = 0; i < classes.size(); ++i) LoadClass(classes[i], Item(Member(path, "constraint_classes"), i), i + 1, b);

  const Json& schemes = OptArray(obj, path, "schemes");
  for (size_t i = 0; i < schemes.size(); ++i) {
    const std::string p = Item(Member(path, "schemes"), i);
    CheckMembers(schemes[i], p, {"name", "index", "fail", "rules"});
    const Common c = ReadCommon(schemes[i], p, i + 1);
    b.BeginScheme(c.Head());
    const Json& rules = OptArray(schemes[i], p, "rules");
    for (size_t r = 0; r < rules.size(); ++r) LoadRule(rules[r], Item(Member(p, "rules"), r), r + 1, b);
    b.EndScheme();
  }

  const Json& noise = OptArray(obj, path, "noise_rules");
  for (size_t i = 0; i < noise.size(); ++i) {
    const std::string p = Item(Member(path, "noise_rules"), i);
    CheckMembers(noise[i], p, {"name", "index", "fail", "constraints"});
    const Common c = ReadCommon(noise[i], p, i + 1);
    b.NoiseRule(c.Head());
    ReadConstraints(noise[i], p, b);
  }

  const Json& vars = OptArray(obj, path, "const_vars");
  for (size_t i = 0; i < vars.size(); ++i) {
    const std::string p = Item(Member(path, "const_vars"), i);
    CheckMembers(vars[i], p, {"name", "index", "fail", "type", "value"});
    const Common c = ReadCommon(vars[i], p, i + 1);
    int32_t type = 0;
    std::string value;
    OptInt32(vars[i], p, "type", type);
    OptText(vars[i], p, "value", value);
    b.ConstVar(c.Head(), type, value);
  }
}

void LoadComponent(const Json& obj, const std::string& p, size_t position, DesignBuilder& b) {
  CheckMembers(obj, p, {"name", "id", "index", "fail", "constraints", "logical", "pins"});
  const Common c = ReadCommon(obj, p, position);
  std::string id;
  const bool hasId = OptText(obj, p, "id", id);
  b.BeginComponent(c.Head(), IdRef(id, hasId));
  ReadConstraints(obj, p, b);

  const Json& logical = OptArray(obj, p, "logical");
  for (size_t l = 0; l < logical.size(); ++l) {
    const std::string lp = Item(Member(p, "logical"), l);
    CheckMembers(logical[l], lp, {"name", "index", "fail", "label", "attributes"});
    const Common lc = ReadCommon(logical[l], lp, l + 1);
    std::string label;
    const bool hasLabel = OptText(logical[l], lp, "label", label);
    b.LogicalComp(lc.Head(), hasLabel, label);
    if (const Json* attrs = Find(logical[l], "attributes")) ReadAttributes(*attrs, Member(lp, "attributes"), b);
  }

  const Json& pins = OptArray(obj, p, "pins");
  const std::string pinsPath = pins.empty() ? std::string() : Member(p, "pins");
  for (size_t n = 0; n < pins.size(); ++n) LoadPin(pins[n], Item(pinsPath, n), n + 1, b);
  b.EndComponent();
}

void LoadPin(const Json& obj, const std::string& path, size_t position, DesignBuilder& b) {
  CheckMembers(obj, path, {"name", "id", "index", "fail", "constraints", "kind", "type", "logical", "parent"});
  const Common c = ReadCommon(obj, path, position);
  int32_t kind = 0, type = 0;
  OptInt32(obj, path, "kind", kind);
  OptInt32(obj, path, "type", type);
  std::string logical, id;
  const bool hasLogical = OptText(obj, path, "logical", logical);
  const bool hasId = OptText(obj, path, "id", id);
  const Ref parent = RefMember(obj, path, "parent");
  b.Pin(c.Head(), IdRef(id, hasId), kind, type, hasLogical, logical, parent);
  ReadConstraints(obj, path, b);
}

void LoadENet(const Json& obj, const std::string& p, size_t position, DesignBuilder& b) {
  CheckMembers(obj, p, {"name", "id", "index", "fail", "constraints", "class", "pin_pairs"});
  const Common c = ReadCommon(obj, p, position);
  std::string id;
  const bool hasId = OptText(obj, p, "id", id);
  b.BeginENet(c.Head(), IdRef(id, hasId), RefMember(obj, p, "class"));
  ReadConstraints(obj, p, b);
  const Json& pairs = OptArray(obj, p, "pin_pairs");
  for (size_t n = 0; n < pairs.size(); ++n) {
    const std::string pp = Item(Member(p, "pin_pairs"), n);
    CheckMembers(pairs[n], pp, {"name", "index", "fail", "constraints", "type", "first", "second"});
    const Common pc = ReadCommon(pairs[n], pp, n + 1);
    int32_t type = 0;
    OptInt32(pairs[n], pp, "type", type);
    const Ref first = RefMember(pairs[n], pp, "first");
    const Ref second = RefMember(pairs[n], pp, "second");
    b.PinPair(pc.Head(), type, first, second);
    ReadConstraints(pairs[n], pp, b);
  }
  b.EndENet();
}

void LoadPNet(const Json& obj, const std::string& p, size_t position, DesignBuilder& b) {
  CheckMembers(obj, p, {"name", "id", "index", "fail", "constraints", "type", "enet", "pins", "fromtos"});
  const Common c = ReadCommon(obj, p, position);
  int32_t type = 0;
  OptInt32(obj, p, "type", type);
  std::string id;
  const bool hasId = OptText(obj, p, "id", id);
  b.BeginPNet(c.Head(), IdRef(id, hasId), type, RefMember(obj, p, "enet"));
  ReadConstraints(obj, p, b);
  const Json& pins = OptArray(obj, p, "pins");
  for (size_t n = 0; n < pins.size(); ++n) {
    const Json& pin = pins[n];
    // The path is made only for a fault.
    if (pin.is_string() && pin.get_ref<const std::string&>().find('\0') == std::string::npos)
      b.PNetPin(Ref::Id(pin.get_ref<const std::string&>()));
    else
      b.PNetPin(Ref::Id(Text(pin, Item(Member(p, "pins"), n))));
  }
  const Json& fromtos = OptArray(obj, p, "fromtos");
  for (size_t n = 0; n < fromtos.size(); ++n) {
    const std::string fp = Item(Member(p, "fromtos"), n);
    CheckMembers(fromtos[n], fp, {"name", "index", "fail", "constraints", "from", "to"});
    const Common fc = ReadCommon(fromtos[n], fp, n + 1);
    const Ref from = RefMember(fromtos[n], fp, "from");
    const Ref to = RefMember(fromtos[n], fp, "to");
    b.FromTo(fc.Head(), from, to);
    ReadConstraints(fromtos[n], fp, b);
  }
  b.EndPNet();
}

void LoadDiffPair(const Json& obj, const std::string& p, size_t position, DesignBuilder& b) {
  CheckMembers(obj, p, {"name", "id", "index", "fail", "constraints", "first", "second"});
  const Common c = ReadCommon(obj, p, position);
  std::string id;
  const bool hasId = OptText(obj, p, "id", id);
  const Ref first = RefMember(obj, p, "first");
  const Ref second = RefMember(obj, p, "second");
  b.DiffPair(c.Head(), IdRef(id, hasId), first, second);
  ReadConstraints(obj, p, b);
}

}  // namespace desc
}  // namespace detail
}  // namespace Halvex
