// The JSON design description: parsing, strict validation and building the
// in-memory model. Validation is strict because descriptions are written by
// hand: a misspelt member or a dangling reference is reported with its JSON
// path instead of being quietly dropped.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "constraint_value.h"
#include "json_tree.h"
#include "loader.h"
#include "message_text.h"
#include "model.h"
#include "vocabulary.h"

namespace Halvex {
namespace detail {
namespace {

// ordered_json: every list, constraints included, keeps file order.
using Json = nlohmann::ordered_json;

struct DescriptionError {
  std::string path;
  std::string reason;
};

[[noreturn]] void Bad(const std::string& path, std::string reason) {
  throw DescriptionError{path, std::move(reason)};
}

bool IsPlainName(const std::string& key) {
  if (key.empty()) return false;
  for (char ch : key) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    if (!ok) return false;
  }
  return true;
}

std::string Quote(const std::string& text) { return Quoted(text); }

std::string Member(const std::string& path, const std::string& key) {
  if (!IsPlainName(key) || key.size() > kMaxShownBytes) return path + "[" + Quote(key) + "]";
  return path.empty() ? key : path + "." + key;
}

std::string Item(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string Found(const Json& value) { return std::string("found ") + value.type_name(); }

// --- Plain values ------------------------------------------------------------

void ExpectObject(const Json& obj, const std::string& path) {
  if (!obj.is_object()) Bad(path, "expected an object, " + Found(obj));
}

// Rejects members outside allowed: a typo must not pass as an absent member.
void CheckMembers(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
  ExpectObject(obj, path);
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* name : allowed) known = known || it.key() == name;
    if (!known) Bad(Member(path, it.key()), "unknown member");
  }
}

const Json* Find(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool IsWhole(const Json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && d == std::floor(d);
}

// A whole number within [lo, hi]; floats with no fraction count as whole.
int64_t WholeIn(const Json& v, const std::string& path, int64_t lo, int64_t hi, const char* what) {
  if (!IsWhole(v)) Bad(path, std::string("expected ") + what + ", " + Found(v));
  bool inRange;
  int64_t n = 0;
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    inRange = u <= static_cast<uint64_t>(hi);
    n = inRange ? static_cast<int64_t>(u) : 0;
  } else if (v.is_number_integer()) {
    n = v.get<int64_t>();
    inRange = n >= lo && n <= hi;
  } else {
    const double d = v.get<double>();
    inRange = d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
    n = inRange ? static_cast<int64_t>(d) : 0;
  }
  if (!inRange) Bad(path, std::string("number out of range for ") + what);
  return n;
}

int32_t Int32(const Json& v, const std::string& path) {
  if (!v.is_number_integer()) Bad(path, "expected a whole number, " + Found(v));
  return static_cast<int32_t>(WholeIn(v, path, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
}

double Number(const Json& v, const std::string& path) {
  if (!v.is_number()) Bad(path, "expected a number, " + Found(v));
  const double d = v.get<double>();
  if (!std::isfinite(d)) Bad(path, "number out of range");
  return d;
}

// A NUL would cut the text short at the interfaces' zero-terminated strings.
void NoNul(const std::string& text, const std::string& path) {
  if (text.find('\0') != std::string::npos) Bad(path, "contains a NUL character");
}

const std::string& Text(const Json& v, const std::string& path) {
  if (!v.is_string()) Bad(path, "expected text, " + Found(v));
  const std::string& text = v.get_ref<const std::string&>();
  NoNul(text, path);
  return text;
}

bool OptText(const Json& obj, const std::string& path, const char* key, std::string& out) {
  const Json* v = Find(obj, key);
  if (v == nullptr) return false;
  out = Text(*v, Member(path, key));
  return true;
}

void OptInt32(const Json& obj, const std::string& path, const char* key, int32_t& out) {
  if (const Json* v = Find(obj, key)) out = Int32(*v, Member(path, key));
}

// An optional array; an empty one stands in for an absent member.
const Json& OptArray(const Json& obj, const std::string& path, const char* key) {
  static const Json kEmpty = Json::array();
  const Json* v = Find(obj, key);
  if (v == nullptr) return kEmpty;
  if (!v->is_array()) Bad(Member(path, key), "expected an array, " + Found(*v));
  return *v;
}

uint64_t FailMask(const Json& obj, const std::string& path) {
  const std::string failPath = Member(path, "fail");
  const Json& list = OptArray(obj, path, "fail");
  uint64_t mask = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& name = Text(list[i], Item(failPath, i));
    Op op;
    if (!OpFromName(name, op)) Bad(Item(failPath, i), "unknown database operation " + Quote(name));
    mask |= OpBit(op);
  }
  return mask;
}

// name, index and fail, which every object kind has.
void ReadCommon(const Json& obj, const std::string& path, Kind kind, size_t position, ObjectRec& rec) {
  rec.kind = kind;
  rec.hasName = OptText(obj, path, "name", rec.name);
  rec.index = static_cast<uint32_t>(position);
  if (const Json* v = Find(obj, "index")) {
    const std::string p = Member(path, "index");
    if (!v->is_number_integer()) Bad(p, "expected a whole number, " + Found(*v));
    rec.index = static_cast<uint32_t>(WholeIn(*v, p, 0, std::numeric_limits<uint32_t>::max(), "an index"));
  }
  rec.fail = FailMask(obj, path);
}

// --- Constraint values -------------------------------------------------------

const char* CodeName(int code) {
  switch (code) {
    case 1: return "an integer";
    case 2: return "a double";
    case 3: return "text";
    case 4: return "an integer list";
    case 5: return "a double list";
    case 6: return "an other value";
    default: return "no value";
  }
}

std::string NumberText(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return FormatDouble(v.get<double>());
}

// Stores v as a value of the given code; what the bare form of a known key
// and the object form's "value" accept.
void StoreAs(int code, const Json& v, const std::string& path, const std::string& key, ConstraintRec& c) {
  const auto wrong = [&] { Bad(path, key + " takes " + CodeName(code) + ", " + Found(v)); };
  c.code = code;
  switch (code) {
    case 1:
      if (!IsWhole(v)) wrong();
      c.SetInt(static_cast<int32_t>(WholeIn(v, path, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), "a 32-bit integer")));
      break;
    case 2:
      if (!v.is_number()) wrong();
      c.SetDouble(Number(v, path));
      break;
    case 3:
      if (v.is_string()) {
        c.SetText(Text(v, path));
      } else if (v.is_number()) {
        Number(v, path);  // range check
        c.SetText(NumberText(v));
      } else {
        wrong();
      }
      break;
    case 4: {
      if (!v.is_array()) wrong();
      std::vector<int32_t> ints;
      for (size_t i = 0; i < v.size(); ++i) {
        if (!IsWhole(v[i])) Bad(Item(path, i), key + " takes an integer list, " + Found(v[i]));
        ints.push_back(static_cast<int32_t>(WholeIn(v[i], Item(path, i), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max(), "a 32-bit integer")));
      }
      c.SetInts(ints);
      break;
    }
    case 5: {
      if (!v.is_array()) wrong();
      std::vector<double> doubles;
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) Bad(Item(path, i), key + " takes a double list, " + Found(v[i]));
        doubles.push_back(Number(v[i], Item(path, i)));
      }
      c.SetDoubles(doubles);
      break;
    }
    case 6:
      if (!v.is_string()) wrong();
      c.SetRendering(Text(v, path));
      break;
    default:
      wrong();
  }
}

// A key the vocabulary does not list: the JSON value decides.
void StoreInferred(const Json& v, const std::string& path, const std::string& key, ConstraintRec& c) {
  if (v.is_number_integer()) {
    StoreAs(1, v, path, key, c);
  } else if (v.is_number_float()) {
    StoreAs(2, v, path, key, c);
  } else if (v.is_string()) {
    StoreAs(3, v, path, key, c);
  } else if (v.is_array()) {
    bool allIntegers = true;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) Bad(Item(path, i), "expected a number, " + Found(v[i]));
      allIntegers = allIntegers && v[i].is_number_integer();
    }
    StoreAs(allIntegers ? 4 : 5, v, path, key, c);
  } else {
    Bad(path, "a constraint value is a number, text, an array of numbers or {\"type\", \"value\"}, " + Found(v));
  }
}

void ReadConstraint(const std::string& key, const Json& v, const std::string& path, size_t position,
                    ConstraintRec& c) {
  NoNul(key, path);
  c.SetKey(key);
  c.index = static_cast<uint32_t>(position);
  if (!v.is_object()) {
    const int code = VocabularyCode(key);
    if (code != 0)
      StoreAs(code, v, path, key, c);
    else
      StoreInferred(v, path, key, c);
    return;
  }
  // The object form: an exact code whatever the vocabulary says.
  CheckMembers(v, path, {"type", "value", "text", "fail"});
  const Json* type = Find(v, "type");
  if (type == nullptr) Bad(Member(path, "type"), "required member is missing");
  const int32_t code = Int32(*type, Member(path, "type"));
  if (code < 0 || code > 6) Bad(Member(path, "type"), "value-type code must be 0 to 6, found " + std::to_string(code));
  const Json* value = Find(v, "value");
  const std::string valuePath = Member(path, "value");
  c.code = code;
  if (code == 0) {
    if (value != nullptr) Bad(valuePath, "a value of type 0 has no value");
  } else if (code == 6) {
    if (value != nullptr) StoreAs(6, *value, valuePath, key, c);
  } else {
    if (value == nullptr) Bad(valuePath, "required member is missing");
    StoreAs(code, *value, valuePath, key, c);
  }
  if (const Json* text = Find(v, "text")) {
    c.SetRendering(Text(*text, Member(path, "text")));
  }
  c.SetFail(FailMask(v, path));
}

void ReadConstraints(const Json& obj, const std::string& path, ObjectRec& rec) {
  const Json* list = Find(obj, "constraints");
  if (list == nullptr) return;
  const std::string listPath = Member(path, "constraints");
  ExpectObject(*list, listPath);
  rec.constraints.reserve(list->size());
  size_t position = 0;
  for (auto it = list->begin(); it != list->end(); ++it) {
    rec.constraints.emplace_back();
    ReadConstraint(it.key(), it.value(), Member(listPath, it.key()), ++position, rec.constraints.back());
  }
}

// --- One configuration -------------------------------------------------------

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

// --- Top level ---------------------------------------------------------------

void LoadTop(const Json& doc, Model& model) {
  CheckMembers(doc, "", {"halvex", "fail", "snapshots"});
  const Json* version = Find(doc, "halvex");
  if (version == nullptr) Bad("halvex", "required member is missing (the format version, 1)");
  if (!version->is_number_integer()) Bad("halvex", "expected the format version 1, " + Found(*version));
  if (*version != 1) Bad("halvex", "unsupported format version " + version->dump() + " (this library reads 1)");
  model.fail = FailMask(doc, "");

  const Json& snapshots = OptArray(doc, "", "snapshots");
  std::unordered_set<std::string> snapshotNames;
  for (size_t i = 0; i < snapshots.size(); ++i) {
    const std::string p = Item("snapshots", i);
    CheckMembers(snapshots[i], p, {"name", "index", "fail", "blocks", "configs"});
    auto snap = std::make_unique<SnapshotRec>();
    ReadCommon(snapshots[i], p, Kind::Snapshot, i + 1, *snap);
    if (snap->hasName && !snapshotNames.insert(snap->name).second)
      Bad(Member(p, "name"), "duplicate snapshot name " + Quote(snap->name));
    const Json& blocks = OptArray(snapshots[i], p, "blocks");
    for (size_t b = 0; b < blocks.size(); ++b) snap->blocks.push_back(Text(blocks[b], Item(Member(p, "blocks"), b)));

    const Json& configs = OptArray(snapshots[i], p, "configs");
    std::unordered_set<std::string> configNames;
    for (size_t c = 0; c < configs.size(); ++c) {
      const std::string cp = Item(Member(p, "configs"), c);
      CheckMembers(configs[c], cp, {"name", "index", "fail", "design", "components", "pins", "pnets", "enets", "diff_pairs"});
      auto cfg = std::make_unique<ConfigRec>();
      ReadCommon(configs[c], cp, Kind::Config, c + 1, *cfg);
      if (cfg->hasName && !configNames.insert(cfg->name).second)
        Bad(Member(cp, "name"), "duplicate configuration name " + Quote(cfg->name));
      ConfigLoader(*cfg, cp).Load(configs[c]);
      snap->configs.push_back(std::move(cfg));
    }
    model.snapshotList.push_back(snap.get());
    model.snapshots.push_back(std::move(snap));
  }
}

// Duplicate member names are legal JSON but, in a hand-written file, almost
// always a mistake that would silently drop one of the values. A first pass
// over the text sees every key; this tracks the path to report the first one.
//
// The same pass refuses nesting deeper than any description needs (64 levels
// of classes take about 140): the parser copies the members of an object
// recursively as the object grows, so a deep enough text overflows the stack.
// It is a pass of its own because the parser's callback form rescans a
// container's elements each time one of them ends: quadratic in their number.
constexpr size_t kMaxJsonDepth = 256;

class Prepass final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Start(false); }
  bool start_array(std::size_t) override { return Start(true); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  bool key(string_t& key) override {
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      f.key = key;
      if (!f.keys.insert(f.key).second && first_.empty()) first_ = Member(Path(), f.key);
    }
    return true;
  }
  // The parser reports the error itself when it reads the text again.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  const std::string& First() const { return first_; }
  bool TooDeep() const { return tooDeep_; }
  const std::string& DeepPath() const { return deepPath_; }

 private:
  struct Frame {
    std::string label;
    bool array;
    size_t next;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  bool Value() {
    ChildLabel();  // counts array elements
    return true;
  }
  bool Start(bool array) {
    frames_.push_back(Frame{ChildLabel(), array, 0, {}, {}});
    if (frames_.size() > kMaxJsonDepth) {
      tooDeep_ = true;
      deepPath_ = Path();
      return false;  // stops the pass
    }
    return true;
  }
  bool End() {
    if (!frames_.empty()) frames_.pop_back();
    return true;
  }
  std::string Path() const {
    std::string path;
    for (const Frame& fr : frames_) path += fr.label;
    if (!path.empty() && path.front() == '.') path.erase(0, 1);
    return path;
  }
  // The label of the element starting now within the innermost container.
  std::string ChildLabel() {
    if (frames_.empty()) return "";
    Frame& f = frames_.back();
    if (f.array) return "[" + std::to_string(f.next++) + "]";
    return IsPlainName(f.key) && f.key.size() <= kMaxShownBytes ? "." + f.key : "[" + Quote(f.key) + "]";
  }
  std::vector<Frame> frames_;
  std::string first_;
  bool tooDeep_ = false;
  std::string deepPath_;
};

}  // namespace

bool LoadDescription(std::string_view text, const std::string& source, Model& model, std::string& error) {
  Json doc;
  Prepass dups;
  try {
    Json::sax_parse(text.begin(), text.end(), &dups);
    if (dups.TooDeep()) {
      error = source + ": " + (dups.DeepPath().empty() ? "" : dups.DeepPath() + ": ") + "nested deeper than " +
              std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    doc = ParseJsonTree(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Line and column from the byte offset; the library's own text repeats them.
    size_t line = 1, column = 1;
    const size_t end = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const size_t colon = what.find(": ", what.find("column"));
    if (colon != std::string::npos) what = what.substr(colon + 2);
    what = Shown(what);  // the last token read may be a whole long value
    error = source + ": invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  } catch (const nlohmann::json::exception& e) {
    error = source + ": invalid JSON: " + e.what();
    return false;
  }
  if (!dups.First().empty()) {
    error = source + ": " + dups.First() + ": member appears more than once";
    return false;
  }
  Model built;
  try {
    LoadTop(doc, built);
  } catch (const DescriptionError& e) {
    error = source + ": " + (e.path.empty() ? "" : e.path + ": ") + e.reason;
    return false;
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
  model = std::move(built);
  return true;
}

}  // namespace detail
}  // namespace Halvex
